/*
 * Reads and writes the skin settings kept in profile files: the skin names, which skin is
 * selected, whether the menu bar shows, and control positions. The configuration file holds the
 * first two and a skin's own file the rest. Values are compared without regard to case, and
 * missing keys fall back to the defaults given at each read.
 */
#include "skin/skin_settings.h"

#include <QString>
#include <cctype>
#include <climits>

#include "platform/profile.h"

namespace {

constexpr std::size_t kValueBuffer = 300;
constexpr std::size_t kPositionBuffer = 100;
constexpr const char* kSkinKeys[kSkinCount] = {"Skin1", "Skin2", "Skin3"};

bool EqualsNoCase(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

void SkipBlanks(const std::string& text, std::size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// A "%d" conversion: blanks, an optional sign, at least one digit. Values
// beyond int are clamped rather than wrapped.
std::optional<int> ParseInt(const std::string& text, std::size_t& at) {
  SkipBlanks(text, at);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digits = at;
  long long value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    // Digits stop being added once the value passes INT_MAX, so long long can't overflow. For
    // 99999999999 the value stays at 9999999999, the last digit is only skipped, and the result is
    // INT_MAX.
    if (value <= INT_MAX) value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == digits) return std::nullopt;
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// "MenuBar"/"Hide" as the skin says it, FreeEdge aside.
bool HideSaid(const std::string& skinIniPath) {
  return EqualsNoCase(
      platform::ReadProfileString(skinIniPath, "MenuBar", "Hide", "TRUE", kValueBuffer), "TRUE");
}

}  // namespace

std::array<std::string, kSkinCount> ReadSkinNames(const std::string& configPath) {
  std::array<std::string, kSkinCount> names;
  for (int i = 0; i < kSkinCount; ++i) {
    names[static_cast<std::size_t>(i)] = platform::ReadProfileString(
        configPath, "Skin Define", kSkinKeys[i], i == 0 ? "Default" : "", kValueBuffer);
  }
  return names;
}

int ReadSelectedSkin(const std::string& configPath) {
  // The first match wins. Skin1 counts as selected when its key is missing, so a file without
  // these keys gives 0; -1 needs a Skin1 entry that says something else.
  for (int i = 0; i < kSkinCount; ++i) {
    const std::string check = platform::ReadProfileString(
        configPath, "Skin Check", kSkinKeys[i], i == 0 ? "Selected" : "Unselected", kValueBuffer);
    if (EqualsNoCase(check, "Selected")) return i;
  }
  return -1;
}

void WriteSelectedSkin(const std::string& configPath, int index) {
  // Every key is cleared first so that at most one stays selected; an index out of range leaves
  // them all unselected.
  for (const char* key : kSkinKeys)
    platform::WriteProfileString(configPath, "Skin Check", key, "Unselected");
  if (index >= 0 && index < kSkinCount) {
    platform::WriteProfileString(configPath, "Skin Check", kSkinKeys[index], "Selected");
  }
}

bool ReadShowMenuBar(const std::string& skinIniPath) {
  // FreeEdge support hides the menu bar whatever the Hide key says.
  if (EqualsNoCase(
          platform::ReadProfileString(skinIniPath, "FreeEdge", "Support", "NO", kValueBuffer),
          "YES")) {
    return false;
  }
  return !HideSaid(skinIniPath);
}

bool SaveShowMenuBar(const std::string& skinIniPath, bool show) {
  // Nothing is written when the file, or the default for a missing key, already agrees. With no
  // Hide key, saving false returns true and leaves the file alone.
  if (HideSaid(skinIniPath) == !show) return true;
  return platform::WriteProfileString(skinIniPath, "MenuBar", "Hide", show ? "FALSE" : "TRUE");
}

// Blanks may precede either number but not the comma: "12, 34" gives (12, 34), "12 ,34" gives
// nothing. Text after the second number is ignored, so "5,6,7" gives (5, 6).
std::optional<QPoint> ParsePosition(const std::string& text) {
  std::size_t at = 0;
  const std::optional<int> x = ParseInt(text, at);
  if (!x || at >= text.size() || text[at] != ',') return std::nullopt;
  ++at;
  const std::optional<int> y = ParseInt(text, at);
  if (!y) return std::nullopt;
  return QPoint(*x, *y);
}

std::optional<QPoint> ReadPosition(const std::string& skinIniPath, const char* section) {
  return ParsePosition(
      platform::ReadProfileString(skinIniPath, section, "position", "", kPositionBuffer));
}
