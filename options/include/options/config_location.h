// Where the program's config.ini lives. A build folder or a private copy
// keeps it beside the program; an installed copy, whose folder the user
// cannot write, keeps a per-user copy seeded from the shipped one.
#pragma once

#include <string>

namespace options {

// The shipped config.ini: beside the program, else in the installed data
// folder (<prefix>/share/qrf_transcode/). Empty when neither exists.
std::string ShippedConfigPath();

// The config.ini to read and write. Beside the program when it is there
// and writable; otherwise $XDG_CONFIG_HOME/qrf_transcode/config.ini
// (~/.config when unset), copied from the shipped one the first time.
std::string ConfigPath();

}  // namespace options
