#include "sound/loudness_levelling.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace qrf {
namespace {

constexpr std::int64_t kMeasureFrames = 4096;
// Codings of the levelled sound before one that keeps its peaks is given up.
constexpr int kMostCodings = 4;
// Below the limit by a little more than the coder's error passed it: that
// error grows with the gain.
constexpr double kCodingMargin = 0.99;

struct Meter {
  ebur128_state* state = nullptr;
  ~Meter() {
    if (state) ebur128_destroy(&state);
  }
};

// Every sample of another source times one gain.
class ScaledSource final : public SoundSource {
 public:
  ScaledSource(SoundSource& source, float gain) : source_(source), gain_(gain) {}
  int SampleRate() const override { return source_.SampleRate(); }
  int Channels() const override { return source_.Channels(); }
  int Container() const override { return source_.Container(); }
  const char* Tag(int type) const override { return source_.Tag(type); }
  bool Read(float* out, std::int64_t wanted, std::int64_t* got, bool* last) override {
    if (!source_.Read(out, wanted, got, last)) return false;
    std::transform(out, out + *got * source_.Channels(), out,
                   [this](float s) { return s * gain_; });
    return true;
  }

 private:
  SoundSource& source_;
  const float gain_;
};

// Removes a scratch file when it goes out of scope.
struct Removal {
  std::string path;
  ~Removal() { std::remove(path.c_str()); }
};

// ConvertAudio, given up when the job no longer runs.
bool Convert(SoundSource& source, const std::string& destinationPath, int sampleRate, int channels,
             SampleCoding coding, const std::function<bool()>& running) {
  AudioConversion conversion(source, destinationPath, sampleRate, channels, coding);
  while (running() && conversion.Step() == AudioConversion::State::kConverting) {
  }
  return conversion.state() == AudioConversion::State::kDone;
}

double Decibels(double factor) { return 20 * std::log10(factor); }

}  // namespace

std::optional<Loudness> MeasureLoudness(SoundSource& source) {
  const int channels = source.Channels();
  if (channels <= 0 || source.SampleRate() <= 0) return std::nullopt;
  Meter meter;
  meter.state =
      ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(source.SampleRate()),
                   EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!meter.state) return std::nullopt;

  std::vector<float> block(static_cast<std::size_t>(kMeasureFrames * channels));
  for (bool last = false; !last;) {
    std::int64_t got = 0;
    if (!source.Read(block.data(), kMeasureFrames, &got, &last)) return std::nullopt;
    if (got == 0) break;
    if (ebur128_add_frames_float(meter.state, block.data(), static_cast<std::size_t>(got)) !=
        EBUR128_SUCCESS) {
      return std::nullopt;
    }
  }

  Loudness measured;
  if (ebur128_loudness_global(meter.state, &measured.integrated) != EBUR128_SUCCESS) {
    return std::nullopt;
  }
  for (int c = 0; c < channels; ++c) {
    double peak = 0;
    if (ebur128_true_peak(meter.state, static_cast<unsigned>(c), &peak) != EBUR128_SUCCESS) {
      return std::nullopt;
    }
    measured.truePeak = std::max(measured.truePeak, peak);
  }
  return measured;
}

float LevellingGain(const Loudness& measured) {
  // Silence, or less than one 400 ms block: nothing to level by.
  if (!std::isfinite(measured.integrated)) return 1.0f;
  double gain = kTargetLoudness - measured.integrated;
  if (measured.truePeak > 0) gain = std::min(gain, kPeakLimit - Decibels(measured.truePeak));
  return static_cast<float>(std::pow(10.0, gain / 20));
}

bool ConvertAudioLevelled(const std::string& sourcePath, const std::string& destinationPath,
                          int sampleRate, int channels, const std::function<bool()>& running) {
  // Beside the destination, in the job's private folder; gone on every path.
  const std::string measuredPath = destinationPath + ".measured";
  const Removal removal{measuredPath};
  std::optional<Loudness> played;
  if (const std::unique_ptr<SoundSource> source = OpenSoundFile(sourcePath);
      !source ||
      !Convert(*source, measuredPath, sampleRate, channels, SampleCoding::kPcm16, running)) {
    return false;
  }
  if (const std::unique_ptr<SoundSource> measured = OpenSoundFile(measuredPath)) {
    played = MeasureLoudness(*measured);
  }
  if (!played) return false;

  // The coder's error adds to sharp peaks: the coded sound is measured
  // again, and coded once more with less gain where a peak passed the limit.
  const double limit = std::pow(10.0, kPeakLimit / 20);
  float gain = LevellingGain(*played);
  for (int attempt = 1;; ++attempt) {
    const std::unique_ptr<SoundSource> source = OpenSoundFile(sourcePath);
    if (!source) return false;
    ScaledSource scaled(*source, gain);
    if (!Convert(scaled, destinationPath, sampleRate, channels, SampleCoding::kImaAdpcm, running)) {
      return false;
    }
    const std::unique_ptr<SoundSource> coded = OpenSoundFile(destinationPath);
    const std::optional<Loudness> result = coded ? MeasureLoudness(*coded) : std::nullopt;
    if (!result) return false;
    // A sound whose peaks the coder still pushes past the limit keeps the
    // last, nearest coding rather than failing.
    if (result->truePeak <= limit || attempt == kMostCodings) return true;
    gain *= static_cast<float>(limit / result->truePeak * kCodingMargin);
  }
}

}  // namespace qrf
