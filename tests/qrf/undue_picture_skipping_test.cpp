// The skip decision against the schedule it predicts: streams with B
// pictures go through a decoder that gives pictures in presentation order,
// and the schedule must fill every slot with the same picture whether the
// skipped pictures were decoded or not.
#include "decoding/shortcuts/undue_picture_skipping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qrf::ffmpeg {
namespace {

constexpr std::int64_t kSecond = 10'000'000;
// Between the pictures of a 25 fps stream.
constexpr std::int64_t kStep = kSecond / 25;

struct Packet {
  std::int64_t time;  // of presentation
  bool nonReference;
  // As AVI gives MPEG-4 with B-VOPs: a decoding time on every packet, a
  // presentation time on the B pictures only.
  std::optional<std::int64_t> decodeTime = std::nullopt;
  std::optional<std::int64_t> PresentationTime() const {
    return decodeTime && !nonReference ? std::nullopt : std::optional(time);
  }
};

// Pictures in presentation order from the pattern (I, P: referenced; B:
// not; b: a referenced B), repeated for `seconds`, in decoding order:
// each referenced picture before the B pictures shown ahead of it.
std::vector<Packet> Stream(const std::string& pattern, std::int64_t step, int seconds) {
  std::vector<Packet> shown;
  for (std::size_t i = 0; static_cast<std::int64_t>(i) * step < seconds * kSecond; ++i) {
    const char type = pattern[i % pattern.size()];
    shown.push_back({static_cast<std::int64_t>(i) * step, type == 'B'});
  }
  std::vector<Packet> decoding;
  std::vector<Packet> waiting;
  for (const Packet& picture : shown) {
    if (picture.nonReference) {
      waiting.push_back(picture);
      continue;
    }
    decoding.push_back(picture);
    decoding.insert(decoding.end(), waiting.begin(), waiting.end());
    waiting.clear();
  }
  decoding.insert(decoding.end(), waiting.begin(), waiting.end());
  return decoding;
}

// The stream as AVI times it: packets numbered in decoding order from one
// picture before the first, so that each B picture's number is its time
// and each referenced picture comes out at the next one's number.
std::vector<Packet> TimedInDecodingOrder(std::vector<Packet> stream, std::int64_t step) {
  for (std::size_t i = 0; i < stream.size(); ++i) {
    stream[i].decodeTime = (static_cast<std::int64_t>(i) - 1) * step;
  }
  return stream;
}

// What the video callback and the lane make of the pictures delivered: the
// picture in each slot, as VideoCaptureObject fills them, and the held one.
struct Taken {
  std::vector<std::int64_t> slots;
  std::optional<std::int64_t> held;
  bool operator==(const Taken&) const = default;
};

struct Conversion {
  Taken taken;
  int skipped = 0;
};

// Decodes the stream with a decoder that keeps `delay` pictures back to
// give them in presentation order, skipping what the decision says. A
// frame rate of 0 is a preview's run, which takes every picture of its
// range. `lead`: the source's picture interval the schedule knows.
Conversion Convert(const std::vector<Packet>& stream, std::int64_t start, std::int64_t stop,
                   int frameRate, int delay, bool skipping, double lead = 0.0) {
  std::optional<SlotSchedule> scheduled;
  if (frameRate > 0) scheduled.emplace(frameRate, lead);
  UnduePictureSkipping decision;
  decision.Prepare(start, stop, scheduled, skipping);
  Conversion run;
  SlotSchedule schedule = scheduled.value_or(SlotSchedule(1));
  std::int64_t filled = 0;
  std::set<std::int64_t> decoder;
  auto deliver = [&](std::int64_t time) {
    decision.Decoded(time);
    if (time < start) run.taken.held = time;
    if (time < start || time > stop) return;
    const double t = static_cast<double>(time) / static_cast<double>(kSecond);
    if (!schedule.started()) schedule.Start(t);
    if (frameRate == 0) {
      run.taken.slots.push_back(time);
      return;
    }
    for (const std::int64_t due = schedule.SlotsDueBy(t); filled < due; ++filled) {
      run.taken.slots.push_back(time);
    }
  };
  for (const Packet& packet : stream) {
    if (decision.Skip(packet.PresentationTime(), packet.nonReference, packet.decodeTime)) {
      ++run.skipped;
      continue;
    }
    decoder.insert(packet.time);
    while (decoder.size() > static_cast<std::size_t>(delay)) {
      deliver(*decoder.begin());
      decoder.erase(decoder.begin());
    }
  }
  for (const std::int64_t time : decoder) deliver(time);
  return run;
}

TEST(UnduePictureSkipping, SkippedPicturesAreNeverTaken) {
  const struct {
    const char* name;
    std::string pattern;
    std::int64_t step;  // between pictures
    int frameRate;      // of the schedule; 0: a preview
    double start;       // seconds
    double stop;
    int delay;  // pictures the decoder keeps back
    int minSkipped;
    bool avi;  // referenced pictures timed by decoding order only
  } cases[] = {
      {"MPEG-2 at 25 fps to 15", "IBBPBBPBBPBBPBB", kSecond / 25, 15, 0, 20, 1, 60, false},
      {"frame threads at 25 fps to 15", "IBBPBBPBBPBBPBB", kSecond / 25, 15, 0, 20, 3, 60, false},
      {"pyramid at 30 fps to 14", "IBbBPBbBPBbBPBbB", kSecond / 30, 14, 0, 20, 2, 60, false},
      {"NTSC to 15", "IBBPBBPBBPBBPBB", 333'667, 15, 0, 20, 2, 60, false},
      {"NTSC to 30 takes every picture", "IBBPBBPBBPBBPBB", 333'667, 30, 0, 20, 2, 0, false},
      {"trimmed from 2 to 5 s", "IBBPBBPBBPBBPBB", kSecond / 25, 15, 2, 5, 2, 40, false},
      {"trimmed between pictures", "IBBBPBBBP", kSecond / 25, 12, 2.01, 4.99, 1, 40, false},
      {"no B pictures", "IPPPPPPPPPPP", kSecond / 25, 15, 0, 20, 1, 0, false},
      {"AVI at 25 fps to 15", "IBBPBBPBBPBBPBB", kSecond / 25, 15, 0, 20, 1, 60, true},
      {"AVI with frame threads", "IBBPBBPBBPBBPBB", kSecond / 25, 15, 0, 20, 3, 60, true},
      {"AVI trimmed between pictures", "IBBPBBPBBPBB", kSecond / 25, 12, 2.01, 4.99, 1, 20, true},
      {"AVI without B pictures", "IPPPPPPPPPPP", kSecond / 25, 15, 0, 20, 0, 0, true},
      {"preview between pictures", "IBBPBBPBBPBBPBB", kSecond / 25, 0, 2.51, 2.51, 3, 30, false},
      {"preview on a B picture", "IBBPBBPBBPBBPBB", kSecond / 25, 0, 2.44, 2.44, 3, 30, false},
      // A B picture before the start cannot tell that the referenced one
      // before it in decoding order, not yet timed, comes before the start.
      {"preview of an AVI", "IBBPBBPBBPBBPBB", kSecond / 25, 0, 2.51, 2.51, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Packet> stream = Stream(c.pattern, c.step, 20);
    if (c.avi) stream = TimedInDecodingOrder(std::move(stream), c.step);
    const std::int64_t start = std::llround(c.start * kSecond);
    const std::int64_t stop = std::llround(c.stop * kSecond);
    // Without the source's interval, and with it: the pictures shown at
    // the due times.
    for (const double lead : {0.0, static_cast<double>(c.step) / kSecond}) {
      SCOPED_TRACE(lead);
      const Conversion every = Convert(stream, start, stop, c.frameRate, c.delay, false, lead);
      const Conversion skipping = Convert(stream, start, stop, c.frameRate, c.delay, true, lead);
      EXPECT_EQ(every.skipped, 0);
      ASSERT_TRUE(!every.taken.slots.empty() || every.taken.held);
      EXPECT_TRUE(skipping.taken == every.taken);
      EXPECT_GE(skipping.skipped, c.minSkipped);
    }
  }
}

// Once a packet or a picture does not fit, nothing more is skipped.
TEST(UnduePictureSkipping, DecodesEverythingOnceTheTimesDoNotFit) {
  const struct {
    const char* name;
    std::function<void(UnduePictureSkipping&)> misfit;
  } cases[] = {
      {"packet without a time", [](UnduePictureSkipping& d) { d.Skip(std::nullopt, true); }},
      {"packet with a time met before", [](UnduePictureSkipping& d) { d.Skip(3 * kStep, true); }},
      {"referenced packet without times",
       [](UnduePictureSkipping& d) { d.Skip(std::nullopt, false, std::nullopt); }},
      {"referenced packets timed before a picture met",
       [](UnduePictureSkipping& d) {
         d.Skip(std::nullopt, false, kStep);
         d.Skip(std::nullopt, false, 2 * kStep);
       }},
      {"packet the decoder has passed", [](UnduePictureSkipping& d) { d.Skip(-kStep, true); }},
      {"packet the decoder refused", [](UnduePictureSkipping& d) { d.Refused(); }},
      {"picture without a time", [](UnduePictureSkipping& d) { d.Decoded(std::nullopt); }},
      {"picture of no packet", [](UnduePictureSkipping& d) { d.Decoded(2 * kStep); }},
      {"picture before an earlier one",
       [](UnduePictureSkipping& d) {
         d.Skip(kStep, false);
         d.Decoded(3 * kStep);
       }},
  };
  // I B B P B B ... at 25 fps, to 10 pictures a second: most B pictures
  // fall between due times.
  const std::vector<Packet> stream = Stream("IBBPBB", kStep, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnduePictureSkipping decision;
    decision.Prepare(0, 4 * kSecond, SlotSchedule(10), true);
    // I0 and P3 sent, I0 decoded: the schedule has started.
    ASSERT_FALSE(decision.Skip(0, false));
    ASSERT_FALSE(decision.Skip(3 * kStep, false));
    decision.Decoded(0);
    ASSERT_TRUE(decision.On());
    c.misfit(decision);
    EXPECT_FALSE(decision.On());
    int skipped = 0;
    for (const Packet& packet : stream) skipped += decision.Skip(packet.time, packet.nonReference);
    EXPECT_EQ(skipped, 0);
  }
}

}  // namespace
}  // namespace qrf::ffmpeg
