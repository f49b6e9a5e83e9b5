// Private-profile (ini) files: UTF-8 text of [section] headers and key=value
// lines. Section and key names compare without regard to case; a missing
// file, section or key reads as the default.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value, cut to bufferLength - 1 characters as a fixed buffer would.
std::string ReadProfileString(std::string_view file, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t bufferLength);

// Optional sign then leading decimal digits; 0 when there are no digits.
int ReadProfileInt(std::string_view file, std::string_view section, std::string_view key,
                   int fallback);

// Creates the file, section and key as needed, replaces the value in place
// and keeps every other line. False when the file cannot be written.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace platform
