#include "program_globals.h"

std::string g_strConfigPath;
QString g_strOutputFolder;
