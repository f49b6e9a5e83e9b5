/*
 * Checks the conversion of sound files to IMA ADPCM WAV with a new sample rate and channel count.
 * Most tests build tones in memory, write them as float WAV, run ConvertAudio and read the result
 * back through libsndfile. Since the coding is lossy, a test either compares two outputs of the
 * same conversion exactly or compares samples with a tolerance. The last test drives
 * AudioConversion step by step from a source in memory and expects the same bytes as the one-call
 * form.
 */
#include "sound/audio_coding.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/file_contents.h"

namespace qrf {
namespace {

namespace fs = std::filesystem;

// A whole sound in memory. A frame is one sample for each channel, and samples holds the frames
// one after another.
struct Sound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::map<int, std::string> tags;

  // A sound without channels counts as empty, which avoids a division by zero.
  sf_count_t Frames() const { return channels ? samples.size() / channels : 0; }
  float At(sf_count_t frame, int channel) const { return samples[frame * channels + channel]; }
};

// A tone of the given frequency and amplitude, one value per frame.
std::vector<float> Tone(int sampleRate, double seconds, double frequency, double amplitude) {
  // The product is cut to a whole number of frames, so 0.5 seconds at 8000 Hz gives 4000 values.
  std::vector<float> out(static_cast<std::size_t>(sampleRate * seconds));
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency *
                                                     static_cast<double>(i) / sampleRate));
  }
  return out;
}

// There must be at least one channel, and the others must be as long as the first, whose length
// sets the number of frames.
Sound Interleave(int sampleRate, const std::vector<std::vector<float>>& channels) {
  Sound s{sampleRate, static_cast<int>(channels.size()), {}, {}};
  for (std::size_t i = 0; i < channels[0].size(); ++i) {
    for (const auto& channel : channels) s.samples.push_back(channel[i]);
  }
  return s;
}

// Fixture with a private folder for the input and output files of a test, removed with its
// contents afterwards.
class AudioCodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into the string's own buffer, which is why a non-const data
    // pointer is passed and the folder is taken from pattern afterwards.
    std::string pattern = (fs::temp_directory_path() / "audio-coding-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Float samples keep values beyond +-1 and make sums exact in the test.
  std::string WriteInput(const std::string& name, const Sound& sound,
                         int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = format;
    const std::string path = Path(name);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    for (const auto& [type, text] : sound.tags) sf_set_string(file, type, text.c_str());
    sf_writef_float(file, sound.samples.data(), sound.Frames());
    sf_close(file);
    return path;
  }

  // Reads a file whole, converted to float by libsndfile. The format is handed out only when a
  // pointer is given, and a file that cannot be opened fails the test and yields an empty Sound.
  static Sound Read(const std::string& path, int* format = nullptr) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    Sound s;
    if (!file) return s;
    s.sampleRate = info.samplerate;
    s.channels = info.channels;
    s.samples.resize(info.frames * info.channels);
    sf_readf_float(file, s.samples.data(), info.frames);
    // The tag numbers from title to date are consecutive in libsndfile and take in the six tags
    // that TextTagsAreCopied sets. A tag the file lacks gets no entry in the map.
    for (int type = SF_STR_TITLE; type <= SF_STR_DATE; ++type) {
      if (const char* text = sf_get_string(file, type)) s.tags[type] = text;
    }
    if (format) *format = info.format;
    sf_close(file);
    return s;
  }

  // Writes the input, converts it and reads the output back. The counter goes up with the output
  // name, so the two files of a call share a number and later calls in the same test do not
  // overwrite them.
  Sound Convert(const Sound& input, int sampleRate, int channels) {
    const std::string in = WriteInput("in-" + std::to_string(count_) + ".wav", input);
    const std::string out = Path("out-" + std::to_string(count_++) + ".wav");
    EXPECT_TRUE(ConvertAudio(in, out, sampleRate, channels));
    return Read(out);
  }

  fs::path folder_;
  int count_ = 0;
};

TEST_F(AudioCodingTest, OutputIsImaAdpcmWavAtTheRequestedRate) {
  const Sound in = Interleave(44100, {Tone(44100, 1.0, 440, 0.5)});
  const std::string out = Path("out.wav");
  // Two channels are asked for but the source has one, and the sound is not widened to stereo.
  ASSERT_TRUE(ConvertAudio(WriteInput("in.wav", in), out, 22050, 2));
  int format = 0;
  const Sound result = Read(out, &format);
  EXPECT_EQ(format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
  EXPECT_EQ(result.sampleRate, 22050);
  EXPECT_EQ(result.channels, 1);
}

// Converts a stereo sound and its average computed here, and expects equal samples. Both take the
// same path through resampler and coder, so the coding loss is the same and no tolerance is
// needed.
TEST_F(AudioCodingTest, StereoToMonoIsTheResampledAverage) {
  const std::vector<float> left = Tone(44100, 1.0, 440, 0.8);
  const std::vector<float> right = Tone(44100, 1.0, 1000, -0.4);
  std::vector<float> average(left.size());
  for (std::size_t i = 0; i < left.size(); ++i) average[i] = (left[i] + right[i]) / 2;

  const Sound mixed = Convert(Interleave(44100, {left, right}), 22050, 1);
  const Sound expected = Convert(Interleave(44100, {average}), 22050, 1);
  const Sound leftOnly = Convert(Interleave(44100, {left}), 22050, 1);
  ASSERT_EQ(mixed.channels, 1);
  EXPECT_EQ(mixed.samples, expected.samples);
  // Guards against a mix that drops the right channel.
  EXPECT_NE(mixed.samples, leftOnly.samples);
}

TEST_F(AudioCodingTest, ChannelCountIsTheSmallerOfRequestAndSource) {
  struct Case {
    int sourceChannels;
    int requested;
    int expected;
  };
  for (const Case c : {Case{1, 2, 1}, Case{2, 2, 2}, Case{2, 1, 1}, Case{6, 2, 2}, Case{6, 1, 1}}) {
    std::vector<std::vector<float>> channels(c.sourceChannels, Tone(8000, 0.5, 300, 0.3));
    const Sound out = Convert(Interleave(8000, channels), 8000, c.requested);
    EXPECT_EQ(out.channels, c.expected) << c.sourceChannels << " to " << c.requested;
  }
}

// The four extra channels carry a loud tone of another pitch, so that even a small share of them
// mixed into the output would change the samples.
TEST_F(AudioCodingTest, SixChannelsToStereoKeepsTheFirstTwoUnmixed) {
  const std::vector<float> front0 = Tone(44100, 0.5, 440, 0.6);
  const std::vector<float> front1 = Tone(44100, 0.5, 660, 0.6);
  const std::vector<float> loud = Tone(44100, 0.5, 3000, 0.99);
  const Sound six = Convert(Interleave(44100, {front0, front1, loud, loud, loud, loud}), 22050, 2);
  const Sound two = Convert(Interleave(44100, {front0, front1}), 22050, 2);
  ASSERT_EQ(six.channels, 2);
  EXPECT_EQ(six.samples, two.samples);
}

TEST_F(AudioCodingTest, ResamplingKeepsDurationAndSignal) {
  struct Case {
    int from;
    int to;
  };
  // Covers an unchanged rate, halving, doubling and ratios that are not whole numbers, such as
  // 32000 to 11025.
  for (const Case c : {Case{44100, 44100}, Case{44100, 22050}, Case{48000, 8000},
                       Case{22050, 44100}, Case{32000, 11025}}) {
    const double seconds = 2.0;
    const Sound out = Convert(Interleave(c.from, {Tone(c.from, seconds, 200, 0.5)}), c.to, 1);
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    EXPECT_EQ(out.sampleRate, c.to);
    // The resampler may hold back a little of its tail; IMA ADPCM pads the
    // last block (up to 4089 frames at these rates).
    EXPECT_GE(out.Frames(), c.to * seconds - 1000);
    EXPECT_LT(out.Frames(), c.to * seconds + 4096);
    // Away from the edges the output is the same tone, sample for sample.
    const std::vector<float> expected = Tone(c.to, seconds, 200, 0.5);
    double worst = 0;
    // Compares the stretch from 0.25 to 1.75 seconds of the two, which leaves out the resampler's
    // start and end. Comparing at the same index also catches a delay: a shifted tone would differ
    // by more than the 0.03 allowed for coding loss.
    for (sf_count_t i = c.to / 4; i < c.to * 7 / 4; ++i) {
      worst = std::max(worst, std::abs(static_cast<double>(out.At(i, 0)) - expected[i]));
    }
    EXPECT_LT(worst, 0.03);
  }
}

TEST_F(AudioCodingTest, EmptyInputGivesAnEmptyOutput) {
  // Built directly because Interleave looks at the first channel and cannot describe a stereo
  // sound without frames as briefly.
  const Sound out = Convert(Sound{44100, 2, {}, {}}, 22050, 2);
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.Frames(), 0);
}

TEST_F(AudioCodingTest, ValuesBeyondFullScaleAreLimited) {
  // A slow square wave far beyond full scale: unlimited, the integer coder
  // would wrap it into the opposite sign.
  std::vector<float> square(22050);
  // The sign changes after 2205 frames, a tenth of a second at this rate, starting with a positive
  // stretch. The 22050 frames hold ten such stretches.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 2205) % 2 ? -1.7f : 1.7f;
  const Sound out = Convert(Interleave(22050, {square}), 22050, 1);
  // The loop below reads up to frame 8 * 2205 + 1100 = 18740, so a shorter output has to end the
  // test here.
  ASSERT_GT(out.Frames(), 20000);
  for (float v : out.samples) {
    ASSERT_LE(v, 1.0f);
    ASSERT_GE(v, -1.0f);
  }
  for (sf_count_t block = 0; block < 9; ++block) {
    // Samples near the middle of a stretch, away from the jumps, where the coder and resampler
    // need time to settle. Even stretches must still be positive, since wrapped values would have
    // the opposite sign.
    const float middle = out.At(block * 2205 + 1100, 0);
    EXPECT_NEAR(std::abs(middle), 1.0, 0.02) << block;
    EXPECT_EQ(middle > 0, block % 2 == 0) << block;
  }
}

TEST_F(AudioCodingTest, TextTagsAreCopied) {
  Sound in = Interleave(22050, {Tone(22050, 0.5, 440, 0.5)});
  in.tags = {{SF_STR_TITLE, "A title"},    {SF_STR_COPYRIGHT, "(c) someone"},
             {SF_STR_ARTIST, "An artist"}, {SF_STR_COMMENT, "A comment"},
             {SF_STR_DATE, "2026-12-16"},  {SF_STR_SOFTWARE, "a recorder"}};
  std::map<int, std::string> tags = Convert(in, 22050, 1).tags;
  // The writer names itself after the software that made the input.
  EXPECT_TRUE(tags[SF_STR_SOFTWARE].starts_with("a recorder")) << tags[SF_STR_SOFTWARE];
  // The software tag was checked by its beginning above. Setting it to the input's text lets one
  // comparison cover the other tags and also catch any that were added.
  tags[SF_STR_SOFTWARE] = "a recorder";
  EXPECT_EQ(tags, in.tags);
}

TEST_F(AudioCodingTest, RefusesWhatItCannotOpenOrWrite) {
  // A valid input, so that the later cases can fail only through their channel count or output
  // path.
  const std::string good = WriteInput("good.wav", Interleave(8000, {Tone(8000, 0.1, 300, 0.3)}));
  struct Case {
    const char* what;
    std::string in;
    std::string out;
    int channels;
  };
  const Case cases[] = {
      {"missing input", Path("missing.wav"), Path("a.wav"), 1},
      {"empty input path", "", Path("b.wav"), 1},
      {"no channels", good, Path("c.wav"), 0},
      {"empty output path", good, "", 1},
      {"output in a missing folder", good, Path("none/d.wav"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ConvertAudio(c.in, c.out, 8000, c.channels)) << c.what;
  }
  // A request for no channels is turned down before an output file is created.
  EXPECT_FALSE(fs::exists(Path("c.wav")));
}

// Interleaved frames from memory, a read at a time.
class MemorySource final : public SoundSource {
 public:
  // Keeps a reference and copies nothing, so the Sound must outlive the source. The read position
  // moves forward and has no way back, so a conversion needs a source of its own.
  explicit MemorySource(const Sound& sound) : sound_(sound) {}
  int SampleRate() const override { return sound_.sampleRate; }
  int Channels() const override { return sound_.channels; }
  int Container() const override { return SF_FORMAT_WAV; }
  // Hands out at most the wanted number of frames. Frames are multiplied by the channel count to
  // index the samples. The last flag comes with the final frames, not with an extra empty read,
  // and an empty sound reports 0 frames and last at once.
  bool Read(float* out, std::int64_t wanted, std::int64_t* got, bool* last) override {
    const std::int64_t count = std::min<std::int64_t>(wanted, sound_.Frames() - read_);
    std::copy_n(sound_.samples.begin() + read_ * sound_.channels, count * sound_.channels, out);
    read_ += count;
    *got = count;
    *last = read_ == sound_.Frames();
    return true;
  }

 private:
  const Sound& sound_;
  std::int64_t read_ = 0;
};

// A conversion may pass from one thread to another between steps, and the output must not depend
// on where that happens. The expected bytes come from a single call on this thread.
TEST_F(AudioCodingTest, BlocksWorkedOffByTwoThreadsInTurnGiveTheSameFile) {
  const Sound in = Interleave(48000, {Tone(48000, 0.5, 440, 0.9), Tone(48000, 0.5, 1000, -0.7)});
  MemorySource whole(in);
  const std::string reference = Path("reference.wav");
  ASSERT_TRUE(ConvertAudio(whole, reference, 22050, 1));
  const std::string expected = testing::FileContents(reference);
  // Makes sure that there is more than a bare header to compare, since two empty files would be
  // equal as well.
  ASSERT_GT(expected.size(), 44u);

  // 24000 frames are six blocks, the last one partial.
  for (const int first : {0, 1, 3, 6, 20}) {
    SCOPED_TRACE(std::to_string(first) + " blocks on the first thread");
    MemorySource source(in);
    const std::string out = Path("handed-over-" + std::to_string(first) + ".wav");
    AudioConversion conversion(source, out, 22050, 1);
    // The thread is joined before this one goes on, so the two take turns and do not call Step at
    // the same time.
    std::thread([&] {
      for (int i = 0; i < first && conversion.Step() == AudioConversion::State::kConverting; ++i) {
      }
    }).join();
    while (conversion.Step() == AudioConversion::State::kConverting) {
    }
    ASSERT_EQ(conversion.state(), AudioConversion::State::kDone);
    // A step after the end changes nothing and reports the same state.
    EXPECT_EQ(conversion.Step(), AudioConversion::State::kDone);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files.
    EXPECT_TRUE(testing::FileContents(out) == expected);
  }
}

}  // namespace
}  // namespace qrf
