// UTF-16 strings cross the library boundary; the file system speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace platform
