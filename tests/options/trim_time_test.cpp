// Trim points as both front ends show and read them: to a tenth of a second.
#include "options/trim_time.h"

#include <gtest/gtest.h>

namespace options {
namespace {

TEST(TrimTime, DurationsShowToTheNearestTenth) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0:00:00.0"},
      {8'000'000, "0:00:00.8"},  // a clip shorter than a second
      {9'499'999, "0:00:00.9"},
      {9'500'000, "0:00:01.0"},  // .95 carries into the seconds
      {599'500'000, "0:01:00.0"},
      {35'999'500'000, "1:00:00.0"},
      {37'234'000'000, "1:02:03.4"},
      {900'615'000'000, "25:01:01.5"},
  };
  for (const auto& [units, text] : cases) EXPECT_EQ(TenthsText(TenthsOf(units)), text) << units;
}

TEST(TrimTime, ReadsClockOrSecondsWithOneDecimal) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0", 0},
      {"65", 650},
      {"1.5", 15},
      {"0:01:05", 650},
      {"1:02:03", 37230},
      {"0:01:02.5", 625},
      {"10:00:00", 360000},
      {"1:2:03", {}},
      {"1:02", {}},
      {"1:02:3", {}},
      {"0:60:00", {}},
      {"0:00:60", {}},
      {"", {}},
      {"-1", {}},
      {"+1", {}},
      {" 1", {}},
      {"1.", {}},
      {".5", {}},
      {"1.55", {}},  // finer than a tenth would be lost
      {"1,5", {}},
      {"1.5.0", {}},
      {"0:01:02.", {}},
      {"a:bc:de", {}},
      {"99999999999999999999", {}},
  };
  for (const auto& [text, tenths] : cases) EXPECT_EQ(ParseTenths(text), tenths) << text;
}

TEST(TrimTime, ReadsWhatItShows) {
  for (const std::int64_t tenths : {0, 8, 625, 37234, 900615}) {
    EXPECT_EQ(ParseTenths(TenthsText(tenths)), tenths) << tenths;
  }
}

}  // namespace
}  // namespace options
