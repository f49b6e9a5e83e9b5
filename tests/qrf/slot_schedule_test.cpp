// Which source picture each slot of a file gets, on plain times: sources
// faster, as fast as and slower than the file's rate, with timestamps
// rounded to a container's time base either way.
#include "core/slot_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace qrf {
namespace {

enum class Rounding { Nearest, Down, Up };

struct SourceCase {
  const char* what;
  double sourceRate;  // pictures a second
  int fileRate;       // F
  double seconds;
  Rounding rounding;  // of each time to 100-ns units
  double offset;      // time of the first picture
};

// The times a grabber reports: picture i at offset + i / rate, rounded to
// 100-ns units as the decoding graph gives them.
std::vector<double> PictureTimes(const SourceCase& c) {
  std::vector<double> times;
  for (int i = 0; i < c.sourceRate * c.seconds; ++i) {
    const double units = (c.offset + i / c.sourceRate) * 1e7;
    const double rounded = c.rounding == Rounding::Down ? std::floor(units - 0.5)
                           : c.rounding == Rounding::Up ? std::ceil(units + 0.5)
                                                        : std::round(units);
    times.push_back(rounded / 1e7);
  }
  return times;
}

// The picture each slot gets: the callback's loop on plain times, with the
// source's interval as its stream declares it. Only a due picture is made;
// slots due before it starts hold the last one made.
std::vector<int> SlotPictures(int fileRate, double sourceRate, const std::vector<double>& times) {
  SlotSchedule schedule(fileRate, 1.0 / sourceRate);
  std::vector<int> slots;
  int made = 0;
  const auto filled = [&slots] { return static_cast<std::int64_t>(slots.size()); };
  for (int i = 0; i < static_cast<int>(times.size()); ++i) {
    if (!schedule.started()) schedule.Start(times[i]);
    if (schedule.SlotsDueBy(times[i]) <= filled()) continue;
    while (filled() < schedule.SlotsBefore(times[i])) slots.push_back(made);
    while (filled() < schedule.SlotsDueBy(times[i])) slots.push_back(i);
    made = i;
  }
  return slots;
}

std::vector<int> SlotPictures(const SourceCase& c, const std::vector<double>& times) {
  return SlotPictures(c.fileRate, c.sourceRate, times);
}

TEST(SlotSchedule, EachSlotShowsTheSourceAtItsTime) {
  const SourceCase cases[] = {
      {"25 a second to 14 (96x64 at 15)", 25, 14, 10, Rounding::Nearest, 0},
      {"25 a second to 20 (160x120 at 24)", 25, 20, 10, Rounding::Nearest, 0.5},
      {"25 a second to 18 (160x90 at 20)", 25, 18, 10, Rounding::Down, 0},
      {"NTSC to 15", 30000.0 / 1001, 15, 10, Rounding::Nearest, 0},
      {"12 a second at 12, rounded down", 12, 12, 20, Rounding::Down, 0},
      {"12 a second at 12, rounded up", 12, 12, 20, Rounding::Up, 1.0 / 3},
      {"30 a second at 30, rounded down", 30, 30, 20, Rounding::Down, 0},
      {"12 a second to 15", 12, 15, 17.5, Rounding::Nearest, 0},
      {"5 a second to 10", 5, 10, 10, Rounding::Down, 0},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> times = PictureTimes(c);
    const std::vector<int> slots = SlotPictures(c, times);
    const double sourceStep = 1.0 / c.sourceRate;
    // Every slot due while a picture is shown, the last one's included.
    const double span = times.back() - times.front() + sourceStep - kDueTolerance;
    EXPECT_NEAR(static_cast<double>(slots.size()), std::floor(span * c.fileRate) + 1, 1.0);
    for (std::size_t k = 0; k < slots.size(); ++k) {
      // The picture shown at k / F: the latest one that has begun by then.
      const double due = times.front() + static_cast<double>(k) / c.fileRate;
      const double shown = times[static_cast<std::size_t>(slots[k])];
      EXPECT_LE(shown, due + kDueTolerance) << "slot " << k;
      EXPECT_GT(shown, due - sourceStep + kDueTolerance) << "slot " << k;
    }
    // A source at the file's rate keeps every one of its pictures.
    if (c.sourceRate == c.fileRate) {
      ASSERT_EQ(slots.size(), times.size());
      for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k], static_cast<int>(k));
    }
  }
}

// Pictures only when something changes, or a damaged stretch: across a gap
// each slot shows the last picture begun by its due time, as a player holds
// it, never the one after the gap early. Where the last picture before the
// gap was not due, the last one made stands in: at most a slot older.
TEST(SlotSchedule, AGapHoldsThePictureBeforeIt) {
  const struct {
    const char* what;
    double sourceRate;
    int fileRate;
    std::vector<double> times;
  } cases[] = {
      {"one picture every 3 s", 25, 10, {0.023, 3.023, 6.023, 9.023}},
      {"10 a second with 2 s left out", 10, 10, {0.0, 0.1, 0.2, 0.3, 2.3, 2.4, 2.5}},
      {"25 a second with 2 s left out",
       25,
       10,
       {0.0, 0.04, 0.08, 0.12, 0.16, 0.20, 0.24, 0.28, 2.28, 2.32, 2.36, 2.40}},
      {"a picture just after its slot", 25, 10, {0.0, 0.04, 0.08, 0.12, 0.205, 0.24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> slots = SlotPictures(c.fileRate, c.sourceRate, c.times);
    ASSERT_FALSE(slots.empty());
    for (std::size_t k = 0; k < slots.size(); ++k) {
      const double due = c.times.front() + static_cast<double>(k) / c.fileRate;
      const double shown = c.times[static_cast<std::size_t>(slots[k])];
      double begun = c.times.front();
      for (double t : c.times) {
        if (t <= due + kDueTolerance) begun = t;
      }
      EXPECT_LE(shown, due + kDueTolerance) << "slot " << k;
      EXPECT_GE(shown, begun - 1.0 / c.fileRate) << "slot " << k;
      // A source no faster than the file makes every picture: exactly it.
      if (c.sourceRate <= c.fileRate) {
        EXPECT_EQ(shown, begun) << "slot " << k;
      }
    }
  }
}

TEST(SlotSchedule, SlotsBeforeCountsTheSlotsDueBeforeAPictureStarts) {
  SlotSchedule schedule(10, 0.04);
  EXPECT_EQ(schedule.SlotsBefore(5.0), 0);  // not started
  schedule.Start(2.0);
  const struct {
    double time;
    std::int64_t slots;
  } cases[] = {
      {2.0, 0}, {2.0009, 0}, {2.0011, 1}, {2.1, 1}, {2.1011, 2}, {5.0, 30}, {1.0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(schedule.SlotsBefore(c.time), c.slots) << c.time;
    EXPECT_LE(schedule.SlotsBefore(c.time), schedule.SlotsDueBy(c.time)) << c.time;
  }
}

TEST(SlotSchedule, SlotsDueByCountsTheThresholdsReached) {
  const struct {
    double lead;
    double time;
    std::int64_t slots;
  } cases[] = {
      // Without the source's interval: from the due time on.
      {0, 1.0, 0},
      {0, 1.999, 1},
      {0, 2.0, 1},
      {0, 2.0989, 1},
      {0, 2.099, 2},
      {0, 2.1, 2},
      {0, 2.15, 2},
      {0, 12.0, 101},
      {0, 11.9985, 100},
      // Pictures 40 ms long: from the due time less 39 ms on, so each slot
      // gets the picture still shown at its due time.
      {0.04, 2.0, 1},
      {0.04, 2.06, 1},
      {0.04, 2.061, 2},
      {0.04, 2.1, 2},
      {0.04, 2.161, 3},
      // Pictures longer than a slot fill the slots due while they last.
      {0.25, 2.0, 3},
      {0.25, 2.05, 3},
      {0.25, 2.052, 4},
      {0.25, 2.25, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead);
    SlotSchedule schedule(10, c.lead);
    EXPECT_EQ(schedule.SlotsDueBy(5.0), 0);  // not started
    schedule.Start(2.0);
    EXPECT_EQ(schedule.SlotsDueBy(c.time), c.slots) << c.time;
    // The count and the thresholds agree exactly.
    if (c.slots > 0) {
      EXPECT_LE(schedule.Threshold(c.slots - 1), c.time);
    }
    EXPECT_GT(schedule.Threshold(c.slots), c.time);
  }
}

}  // namespace
}  // namespace qrf
