// The values of every job of a run: config.ini as the program presets its
// options, then the command line's overrides, all checked before any file
// is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "qrf/qrf.h"

namespace qrfconv {

struct ConversionSettings {
  // Every field but the window, the device context, the range and the hook;
  // graphicRate in KB per second as a host passes it.
  TranscodeParams params{};
  std::optional<std::int64_t> startTenths;  // of a second
  std::optional<std::int64_t> endTenths;    // nothing: the whole source
  int readyTimeMs = 0;
};

// The config.ini a run reads: the one named, else the program's.
std::string ChooseConfigPath(const CommandLine& line);

// Profile names as a message lists them: "Good, Normal" or "none".
std::string ProfileList(const std::vector<std::string>& names);

// Nothing when every value is usable; otherwise a one-line message naming
// the option (or the config.ini key) at fault. Chooses the scaling filter of
// the hook, as building a block does.
std::optional<std::string> ResolveSettings(const CommandLine& line, const std::string& configPath,
                                           ConversionSettings* settings);

}  // namespace qrfconv
