/*
 * Converts trim times between 100-ns units, tenths of a second and text such as 1:02:05.4.
 * ParseTenths accepts plain seconds or a full h:mm:ss clock, each with an optional single decimal,
 * and TenthsText writes the clock form that ParseTenths can read back. Text that does not fit
 * gives nullopt.
 */
#include "options/trim_time.h"

#include <charconv>
#include <cstdio>

namespace options {
namespace {

// Digits only, nothing around them.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
  // from_chars would accept a leading minus sign, so the first character is checked beforehand.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Seconds of a clock: two digits below 60.
std::optional<std::int64_t> ParseClockField(std::string_view text) {
  const std::optional<std::int64_t> value = ParseDigits(text);
  if (text.size() != 2 || !value || *value > 59) return std::nullopt;
  return value;
}

// Keeps any clock far from overflowing when turned into 100-ns units.
constexpr std::int64_t kMostSeconds = 1'000'000LL * 3600;

}  // namespace

// Adding half a tenth before the division rounds non-negative times to the nearest tenth, with
// halves going up.
std::int64_t TenthsOf(std::int64_t units) { return (units + kUnitsPerTenth / 2) / kUnitsPerTenth; }

std::string TenthsText(std::int64_t tenths) {
  const std::int64_t seconds = tenths / 10;
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld",
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60), static_cast<long long>(tenths % 10));
  return text;
}

// "1:02:05.4" gives 3600 + 120 + 5 = 3725 seconds and so 37254 tenths. "90" without colons is 90
// seconds, but a single colon as in "1:30" is refused.
std::optional<std::int64_t> ParseTenths(std::string_view text) {
  std::int64_t tenth = 0;
  if (const auto point = text.find('.'); point != std::string_view::npos) {
    const std::string_view decimal = text.substr(point + 1);
    if (decimal.size() != 1 || decimal.front() < '0' || decimal.front() > '9') return std::nullopt;
    tenth = decimal.front() - '0';
    text = text.substr(0, point);
  }
  std::optional<std::int64_t> seconds;
  if (const auto first = text.find(':'); first == std::string_view::npos) {
    seconds = ParseDigits(text);
  } else {
    const auto second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> hours = ParseDigits(text.substr(0, first));
    const auto minutes = ParseClockField(text.substr(first + 1, second - first - 1));
    const auto clockSeconds = ParseClockField(text.substr(second + 1));
    // The hours are bounded before they are multiplied, as a long row of digits could otherwise
    // overflow the sum below.
    if (!hours || *hours > kMostSeconds / 3600 || !minutes || !clockSeconds) return std::nullopt;
    seconds = *hours * 3600 + *minutes * 60 + *clockSeconds;
  }
  // Catches plain seconds above the limit, and clocks just past it such as 1000000:00:01.
  if (!seconds || *seconds > kMostSeconds) return std::nullopt;
  return *seconds * 10 + tenth;
}

}  // namespace options
