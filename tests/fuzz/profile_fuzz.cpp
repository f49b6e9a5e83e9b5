// Arbitrary bytes as an ini file: reading and rewriting it must not crash.
#include <cstdint>
#include <string>

#include "input_file.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static InputFile input("/tmp/profile-fuzz-XXXXXX");
  if (!input.Write(data, size)) return 0;
  const std::string& file = input.path();

  // The first bytes choose the names, so the fuzzer can reach real sections.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string section = text.substr(0, std::min<std::size_t>(size, 8));
  const std::string key = size > 8 ? text.substr(8, 6) : "Key";
  platform::ReadProfileString(file, section, key, "fallback", 1 + size % 300);
  platform::ReadProfileInt(file, section, key, 7);
  platform::ReadProfileString(file, "Transcoding Option", "Frame Rate", "", 64);
  platform::WriteProfileString(file, section, key, "value");
  platform::WriteProfileString(file, "Saved Directory", "Path", text.substr(0, 32));
  return 0;
}
