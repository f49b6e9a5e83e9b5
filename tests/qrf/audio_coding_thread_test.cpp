/*
 * Runs a coding thread against a capture file that the test itself writes, and compares its output
 * with what ConvertAudio makes of the finished file. The shared path is Capture, which appends
 * samples and then raises an atomic byte count that the thread is given. Finish receives the final
 * count once writing is over, while destroying the thread without Finish abandons the job.
 * Failures arrive through a callback that raises the fixture's counter.
 */
#include "sound/audio_coding_thread.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "container/container.h"
#include "sound/audio_coding.h"
#include "support/file_contents.h"

namespace qrf {
namespace {

namespace fs = std::filesystem;

// The derived fields follow from two bytes a sample: stereo at 44100 gives a blockAlign of 4 and
// 176400 bytes per second.
PcmFormat Pcm16(int channels, int rate) {
  PcmFormat t;
  t.channels = static_cast<std::uint16_t>(channels);
  t.sampleRate = static_cast<std::uint32_t>(rate);
  t.blockAlign = static_cast<std::uint16_t>(channels * 2);
  t.bytesPerSecond = t.sampleRate * t.blockAlign;
  t.bitsPerSample = 16;
  return t;
}

// Every channel a different tone, loud enough to reach the limiter.
std::vector<std::int16_t> Samples(int channels, int rate, std::int64_t frames) {
  std::vector<std::int16_t> out;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Scaling by 44100 / rate keeps each tone's pitch in hertz the same at every rate. The
      // product is already a double there, so the division loses no fraction.
      out.push_back(static_cast<std::int16_t>(
          32767 * std::sin(0.002 * (c + 1) * static_cast<double>(i) * 44100 / rate)));
    }
  }
  return out;
}

class AudioCodingThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "audio-thread-XXXXXX").string();
    // mkdtemp replaces the X's inside `pattern` itself, so the folder's real name can be taken
    // from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // What the job is told of a failure.
  std::function<void()> CountFailures() {
    return [this] { ++failures_; };
  }

  // Captures `samples` in uneven pieces, as the sound grabber does: the
  // header first, each piece flushed before it is counted.
  void Capture(std::FILE* file, const std::vector<std::int16_t>& samples, int channels,
               std::atomic<std::int64_t>& counted) {
    std::size_t at = 0;
    // Piece lengths in frames run 1, 4, 13, 40, 121, 364, 1093, 1281 and so on. The + 1 keeps them
    // from reaching zero, which would stall the loop.
    for (std::size_t piece = 1; at < samples.size(); piece = piece * 3 % 1999 + 1) {
      const std::size_t n = std::min(piece * channels, samples.size() - at);
      ASSERT_EQ(std::fwrite(samples.data() + at, 2, n, file), n);
      ASSERT_EQ(std::fflush(file), 0);
      at += n;
      // Counts bytes, not samples or frames. Raising it before the flush would announce sound that
      // a reader of the file cannot find yet.
      counted += static_cast<std::int64_t>(n * 2);
      if (piece % 7 == 0) std::this_thread::yield();
    }
  }

  fs::path folder_;
  // Atomic because the callback may be run by a thread other than the test's.
  std::atomic<int> failures_{0};
};

TEST_F(AudioCodingThreadTest, GivesTheBytesOfTheFinishedCapturesConversion) {
  struct Case {
    int channels, rate, outRate, outChannels;
    std::int64_t frames;
    // All of it captured before the threads start: more than 10 s of sound
    // behind, the normal-priority thread takes over before the first block.
    bool capturedFirst = false;
  };
  // The lengths probe the edges: no sound, a single frame, one frame short of 4096, and 12 s at
  // 8000 Hz for the case captured first.
  const Case cases[] = {
      {2, 48000, 22050, 1, 100'000},   // the default: stereo mixed to mono
      {2, 44100, 44100, 2, 4096 * 5},  // ends on a block boundary
      {1, 8000, 22050, 1, 4095},      {6, 48000, 11025, 2, 30'001},         {2, 44100, 8000, 2, 1},
      {2, 44100, 22050, 1, 0},        {2, 8000, 22050, 1, 8000 * 12, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + ", " +
                 std::to_string(c.frames) + " frames" +
                 (c.capturedFirst ? ", captured first" : ""));
    const PcmFormat format = Pcm16(c.channels, c.rate);
    const std::vector<std::int16_t> samples = Samples(c.channels, c.rate, c.frames);
    const std::string capture = Path("capture" + std::to_string(n));
    const std::string streamed = Path("streamed" + std::to_string(n) + ".wav");
    // The increment belongs in the last of the three names, so that one case's files share a
    // number.
    const std::string reference = Path("reference" + std::to_string(n++) + ".wav");

    std::FILE* file = std::fopen(capture.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    // Holds the header's place with a data size of zero, as the length is not known yet.
    const AudioHeader provisional = *MakeAudioHeader(format, 0);
    ASSERT_EQ(std::fwrite(provisional.data(), 1, provisional.size(), file), provisional.size());
    ASSERT_EQ(std::fflush(file), 0);

    std::atomic<std::int64_t> counted{0};
    if (c.capturedFirst) Capture(file, samples, c.channels, counted);
    // `counted` is declared before the thread and so outlives it.
    AudioCodingThread thread(capture, kAudioHeaderSize, format, counted, streamed, c.outRate,
                             c.outChannels, CountFailures());
    if (!c.capturedFirst) Capture(file, samples, c.channels, counted);
    EXPECT_TRUE(thread.Finish(counted.load()));
    EXPECT_FALSE(thread.failed());

    // Same length as the provisional header, so rewriting it in place leaves the sound behind it
    // untouched.
    const AudioHeader final = *MakeAudioHeader(format, counted.load());
    std::rewind(file);
    ASSERT_EQ(std::fwrite(final.data(), 1, final.size(), file), final.size());
    // Closing flushes the final header, which ConvertAudio needs since it opens the capture by
    // name.
    ASSERT_EQ(std::fclose(file), 0);
    ASSERT_TRUE(ConvertAudio(capture, reference, c.outRate, c.outChannels));
    const std::string expected = testing::FileContents(reference);
    // Keeps two empty files from passing as equal.
    EXPECT_GT(expected.size(), 44u);
    // A plain comparison, so that a mismatch does not print both files' bytes.
    EXPECT_TRUE(testing::FileContents(streamed) == expected);
  }
}

TEST_F(AudioCodingThreadTest, GivingUpEndsTheWaitWithoutAFailure) {
  const PcmFormat format = Pcm16(2, 44100);
  std::FILE* file = std::fopen(Path("capture").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::atomic<std::int64_t> counted{0};
  {
    AudioCodingThread thread(Path("capture"), kAudioHeaderSize, format, counted, Path("out.wav"),
                             22050, 1, CountFailures());
    const AudioHeader header = *MakeAudioHeader(format, 0);
    std::fwrite(header.data(), 1, header.size(), file);
    Capture(file, Samples(2, 44100, 10'000), 2, counted);
    EXPECT_FALSE(thread.failed());
  }  // still waiting for more sound here
  std::fclose(file);
  // Read after the thread's destructor, so a failure reported while giving up would count too.
  EXPECT_EQ(failures_, 0);
}

TEST_F(AudioCodingThreadTest, AFailureIsReportedOnce) {
  struct Case {
    const char* what;
    std::string capture;
    std::string destination;
    int outRate;
  };
  const Case cases[] = {
      {"capture file missing", Path("missing"), Path("out.wav"), 22050},
      {"destination folder missing", Path("capture"), Path("none/out.wav"), 22050},
      {"rate the coder refuses", Path("capture"), Path("out.wav"), 0},
  };
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // thread opens it.
  std::ofstream(Path("capture"), std::ios::binary) << std::string(kAudioHeaderSize, '\0');
  for (const Case& c : cases) {
    // The fixture is shared by the cases, so each must start from zero for the count of one to
    // hold.
    failures_ = 0;
    std::atomic<std::int64_t> counted{0};
    AudioCodingThread thread(c.capture, kAudioHeaderSize, Pcm16(2, 44100), counted, c.destination,
                             c.outRate, 1, CountFailures());
    EXPECT_FALSE(thread.Finish(0)) << c.what;
    EXPECT_TRUE(thread.failed()) << c.what;
    // The thread still exists here, so the report has to be made by the time Finish returns.
    EXPECT_EQ(failures_, 1) << c.what;
  }
}

}  // namespace
}  // namespace qrf
