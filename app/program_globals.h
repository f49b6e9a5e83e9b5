// Values the whole program shares for its lifetime.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

// The config.ini read and written by the program.
extern std::string g_strConfigPath;

// Whether a source NewTranscoder opened with this result can be previewed
// and converted, by config.ini's "Silent Sound" as it is now.
bool SourceUsable(std::int32_t opened);

// Where QRF files are written; ends in exactly one '/', or empty for the
// current folder.
extern QString g_strOutputFolder;
