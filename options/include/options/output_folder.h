// Whether QRF files can be written into the output folder, found before a
// conversion rather than after it, when the finished file cannot be placed.
#pragma once

#include <cstdint>
#include <string>

namespace options {

// Empty when a file can be created in folder (empty: the current folder);
// otherwise a sentence that names the folder and says why not.
std::string OutputFolderFault(const std::string& folder);

// What a WM_TRANSCODE_FAILED message of a job writing into folder said:
// FailureText, unless a failed step finds the folder gone or read-only by
// then, when the fault names the folder instead of a bare result code; a
// full output folder is named too.
std::string JobFailureText(std::uintptr_t kind, std::intptr_t code, const std::string& folder);

}  // namespace options
