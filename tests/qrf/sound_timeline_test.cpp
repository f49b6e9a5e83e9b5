// A sound stream's lane keeps the sound on the source's timeline: packets of
// 16-bit PCM at chosen times go through the real decoder and conversion, and
// the samples the callback gets show where silence was put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "decoding/source/ffmpeg_stream_lane.h"
#include "support/graph_recorder.h"

namespace qrf::ffmpeg {
namespace {

using testing::SampleRecorder;

// One tick of the stream's time base is one sample at this rate, so the packet times used here
// fall on whole timestamps: 0.13 s is 1040.
constexpr int kRate = 8000;
constexpr int kPacketSamples = 800;  // a tenth of a second
// Anything but zero would do, because a delivery counts as silence only when all its bytes are
// zero.
constexpr std::int16_t kLoud = 1000;

// One callback delivery, reduced to what the timeline is judged by: when it starts, how long it
// lasts and whether it is silence.
struct Delivered {
  double time;
  int samples;
  bool silent;
};

// Times come out of floating-point arithmetic, so they may differ by up to a microsecond. Sample
// counts and silence must match exactly.
bool operator==(const Delivered& a, const Delivered& b) {
  return std::abs(a.time - b.time) < 1e-6 && a.samples == b.samples && a.silent == b.silent;
}

// GoogleTest finds this overload by argument-dependent lookup and prints a mismatch in words
// instead of raw bytes.
void PrintTo(const Delivered& d, std::ostream* out) {
  *out << (d.silent ? "silence " : "sound ") << d.samples << " at " << d.time;
}

// Packets carry only loud samples, so silence in the expected list has been put in on the way to
// the callback.
struct TimelineCase {
  const char* name;
  std::vector<double> packets;        // times of 0.1-second packets
  std::optional<double> streamStart;  // as the container gives it
  double start;                       // the range
  double stop;
  std::vector<Delivered> expected;
};

std::int64_t Units(double seconds) { return std::llround(seconds * QRF_UNITS_PER_SECOND); }

// Runs one case through a real lane on the calling thread. It builds a stream by hand in place of
// a demuxer, sets the range, queues the packets, closes the queue, decodes, and then turns the
// recorder's log into a list that can be compared.
std::vector<Delivered> Deliveries(const TimelineCase& c) {
  // The context owns the stream, and being declared first it is destroyed last, after the lane
  // that uses the stream.
  FormatPtr format(avformat_alloc_context());
  AVStream* stream = avformat_new_stream(format.get(), nullptr);
  AVCodecParameters& p = *stream->codecpar;
  // With no file behind the stream, these fields are all the decoder has to go by, so they must be
  // filled in before OpenDecoder.
  p.codec_type = AVMEDIA_TYPE_AUDIO;
  p.codec_id = AV_CODEC_ID_PCM_S16LE;
  p.format = AV_SAMPLE_FMT_S16;
  p.sample_rate = kRate;
  av_channel_layout_default(&p.ch_layout, 1);
  stream->time_base = {1, kRate};
  stream->start_time = c.streamStart ? std::llround(*c.streamStart * kRate)
                                     : static_cast<std::int64_t>(AV_NOPTS_VALUE);

  SoundConverter converter(p.ch_layout, kRate);
  // The recorder gets no picture size, so it keeps the bytes of each sample, which the silence
  // check below needs.
  SampleRecorder recorder;
  const std::atomic<SampleGrabberCallback*> callback{&recorder};
  StreamLane lane({stream, OpenDecoder(*stream)}, converter, 0, callback, {1024, 64 << 20});
  lane.Prepare(Units(c.start), Units(c.stop), std::nullopt);
  for (double time : c.packets) {
    PacketPtr packet(av_packet_alloc());
    // Mono 16-bit sound takes two bytes a sample, so 800 samples make a packet of 1600 bytes.
    av_new_packet(packet.get(), kPacketSamples * 2);
    std::vector<std::int16_t> loud(kPacketSamples, kLoud);
    std::memcpy(packet->data, loud.data(), loud.size() * 2);
    packet->stream_index = stream->index;
    // PCM packets are not reordered, so the decoding and presentation times are the same.
    packet->pts = packet->dts = std::llround(time * kRate);
    packet->duration = kPacketSamples;
    // The queue takes over the packet, so it must be complete by now.
    lane.Queue().Push(std::move(packet));
  }
  // Every packet is queued and the end marked before decoding starts, which is why no second
  // thread has to feed the lane.
  lane.Queue().End();
  const std::atomic<bool> abort{false};
  lane.Decode(abort);

  std::vector<Delivered> got;
  const std::vector<std::uint8_t> bytes = recorder.Bytes();
  // The recorder joins the bytes of all samples in delivery order. This offset walks through them,
  // moving on by each sample's length, to find which bytes belong to which sample.
  std::size_t at = 0;
  for (const SampleRecorder::Sample& s : recorder.Samples()) {
    const auto end = at + static_cast<std::size_t>(s.bytes);
    const bool silent = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                    [](std::uint8_t b) { return b == 0; });
    // Bytes become samples again: 1600 bytes are 800 samples.
    got.push_back({s.time, s.bytes / 2, silent});
    at = end;
  }
  return got;
}

// Holds no state: each case builds its own stream, lane and recorder.
class SoundTimelineTest : public ::testing::TestWithParam<TimelineCase> {};

// Comparing whole lists also catches a missing, additional or misplaced delivery.
TEST_P(SoundTimelineTest, DeliversSilenceWhereTheSourceHasNone) {
  EXPECT_EQ(Deliveries(GetParam()), GetParam().expected);
}

// Lengths in samples, named by their duration, so that kSecond / 2 is 4000 samples or half a
// second.
constexpr int kTenth = kPacketSamples;
constexpr int kSecond = kRate;

// The length of a silence follows from the sound delivered so far. In small_holes_add_up two
// packets make 1600 samples, which end at 0.2 s. The third is due at 0.26 s, so 0.06 s or 480
// samples are filled in, starting at 0.2. The second packet was only 0.03 s behind, within the
// tolerance, and got no silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundTimelineTest,
    ::testing::Values(
        TimelineCase{"continuous",
                     {0.0, 0.1, 0.2},
                     0.0,
                     0.0,
                     2.0,
                     {{0.0, kTenth, false}, {0.1, kTenth, false}, {0.2, kTenth, false}}},
        TimelineCase{"late_start",
                     {0.5, 0.6},
                     0.5,
                     0.0,
                     2.0,
                     {{0.0, kSecond / 2, true}, {0.5, kTenth, false}, {0.6, kTenth, false}}},
        TimelineCase{"late_start_of_a_stream_without_a_start",
                     {0.5},
                     std::nullopt,
                     0.0,
                     2.0,
                     {{0.0, kSecond / 2, true}, {0.5, kTenth, false}}},
        // At most 40 ms late counts as on time.
        TimelineCase{"jitter_at_the_start", {0.04}, 0.04, 0.0, 2.0, {{0.04, kTenth, false}}},
        TimelineCase{"hole",
                     {0.0, 0.1, 0.7},
                     0.0,
                     0.0,
                     2.0,
                     {{0.0, kTenth, false},
                      {0.1, kTenth, false},
                      {0.2, kSecond / 2, true},
                      {0.7, kTenth, false}}},
        // 30 ms late twice: the second time the sound is 60 ms behind.
        TimelineCase{
            "small_holes_add_up",
            {0.0, 0.13, 0.26},
            0.0,
            0.0,
            2.0,
            {{0.0, kTenth, false}, {0.13, kTenth, false}, {0.2, 480, true}, {0.26, kTenth, false}}},
        TimelineCase{"overlap_stays",
                     {0.0, 0.05, 0.15},
                     0.0,
                     0.0,
                     2.0,
                     {{0.0, kTenth, false}, {0.05, kTenth, false}, {0.15, kTenth, false}}},
        // In pieces of at most a second.
        TimelineCase{"long_lead_in",
                     {2.5},
                     2.5,
                     0.0,
                     3.0,
                     {{0.0, kSecond, true},
                      {1.0, kSecond, true},
                      {2.0, kSecond / 2, true},
                      {2.5, kTenth, false}}},
        // Sound that starts after the range: silence up to its end only.
        TimelineCase{"sound_after_the_range",
                     {3.0},
                     3.0,
                     0.0,
                     1.0,
                     {{0.0, kSecond, true}, {3.0, kTenth, false}}},
        // A decoder that keeps back its first output is no late start.
        TimelineCase{"first_output_after_the_stream_start",
                     {0.1, 0.2},
                     0.0,
                     0.0,
                     2.0,
                     {{0.1, kTenth, false}, {0.2, kTenth, false}}},
        // The sample that covers the start comes first; the hole after it is
        // filled from the start on.
        TimelineCase{"hole_after_a_later_start",
                     {0.3, 0.4, 1.0},
                     0.0,
                     0.45,
                     2.0,
                     {{0.4, kTenth, false}, {0.5, kSecond / 2, true}, {1.0, kTenth, false}}},
        TimelineCase{"hole_across_a_later_start",
                     {0.0, 1.0},
                     0.0,
                     0.5,
                     2.0,
                     {{0.0, kTenth, false}, {0.5, kSecond / 2, true}, {1.0, kTenth, false}}}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace qrf::ffmpeg
