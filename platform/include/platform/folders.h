// The program folder and the private temporary folder, both ending in '/'.
#pragma once

#include <string>

namespace platform {

// The folder of the running executable.
const std::string& ProgramFolder();

// A folder of this process only (mode 0700, made with mkdtemp under $TMPDIR
// or /tmp) and removed with its contents when the process exits. Fixed file
// names inside it can neither be raced nor shared with another converter.
// Empty when it cannot be made.
const std::string& PrivateTempFolder();

}  // namespace platform
