// Values the whole program shares for its lifetime.
#pragma once

#include <QString>
#include <string>

// The config.ini read and written by the program.
extern std::string g_strConfigPath;

// Where QRF files are written; ends in exactly one '/', or empty for the
// current folder.
extern QString g_strOutputFolder;
