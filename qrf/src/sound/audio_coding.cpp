#include "sound/audio_coding.h"

#include <libresample.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qrf {
namespace {

constexpr std::int64_t kBlockFrames = 4096;
constexpr int kContainerMask = 0x3FFF0000;

struct SndFile {
  SNDFILE* handle = nullptr;
  ~SndFile() {
    if (handle) sf_close(handle);
  }
  // Closing writes the final header; a failure there loses the file.
  bool Close() {
    const int error = sf_close(handle);
    handle = nullptr;
    return error == 0;
  }
};

struct Resamplers {
  std::vector<void*> handles;
  ~Resamplers() {
    for (void* h : handles) resample_close(h);
  }
};

class SoundFileSource final : public SoundSource {
 public:
  explicit SoundFileSource(const std::string& path) {
    file_.handle = sf_open(path.c_str(), SFM_READ, &info_);
  }
  bool IsOpen() const { return file_.handle != nullptr; }

  int SampleRate() const override { return info_.samplerate; }
  int Channels() const override { return info_.channels; }
  int Container() const override { return info_.format & kContainerMask; }
  const char* Tag(int type) const override { return sf_get_string(file_.handle, type); }

  bool Read(float* out, std::int64_t wanted, std::int64_t* got, bool* last) override {
    const sf_count_t count = std::min<sf_count_t>(wanted, info_.frames - read_);
    // A short read would leave stale buffer contents to be played as sound.
    if (count > 0 && sf_readf_float(file_.handle, out, count) != count) return false;
    read_ += count;
    *got = count;
    *last = read_ == info_.frames;
    return true;
  }

 private:
  SF_INFO info_{};
  SndFile file_;
  sf_count_t read_ = 0;
};

}  // namespace

bool ConvertAudio(SoundSource& source, const std::string& destinationPath, int sampleRate,
                  int channels) {
  const int inChannels = source.Channels();
  if (inChannels <= 0 || source.SampleRate() <= 0 || destinationPath.empty()) return false;
  const double ratio = static_cast<double>(sampleRate) / source.SampleRate();
  SF_INFO out{};
  out.format = source.Container() | SF_FORMAT_IMA_ADPCM;
  out.samplerate = sampleRate;
  out.channels = std::min(channels, inChannels);
  if (!sf_format_check(&out)) return false;

  SndFile output;
  output.handle = sf_open(destinationPath.c_str(), SFM_WRITE, &out);
  if (!output.handle) return false;

  for (int type = SF_STR_TITLE; type <= SF_STR_DATE; ++type) {
    if (const char* text = source.Tag(type)) sf_set_string(output.handle, type, text);
  }

  const int outChannels = out.channels;
  const bool mixToMono = outChannels == 1 && inChannels == 2;
  const int outFrames = static_cast<int>(ratio * kBlockFrames + 1000);
  std::vector<float> inputBlock(kBlockFrames * inChannels);
  std::vector<float> outputBlock(static_cast<std::size_t>(outFrames) * inChannels);
  std::vector<float> channelInput(kBlockFrames);
  std::vector<float> channelOutput(outFrames);

  Resamplers resamplers;
  for (int c = 0; c < inChannels; ++c) {
    void* handle = resample_open(1, ratio, ratio);
    if (!handle) return false;  // a rate outside what the resampler can do
    resamplers.handles.push_back(handle);
  }

  // carry counts frames read but not yet taken by the resamplers; once the
  // last frames are read, the carry is worked off with the end flag set.
  std::int64_t carry = 0;
  bool last = false;
  do {
    std::int64_t got = 0;
    if (!last &&
        !source.Read(inputBlock.data() + carry * inChannels, kBlockFrames - carry, &got, &last)) {
      return false;
    }
    const int block = static_cast<int>(got + carry);
    if (block == 0) break;  // an empty source

    int used = 0;
    int produced = 0;
    bool outOfStep = false;
    for (int c = 0; c < outChannels; ++c) {
      for (int i = 0; i < block; ++i) {
        const float* frame = &inputBlock[static_cast<std::size_t>(i) * inChannels];
        channelInput[i] = mixToMono ? (frame[0] + frame[1]) / 2 : frame[c];
      }
      int channelUsed = 0;
      const int n = resample_process(resamplers.handles[c], ratio, channelInput.data(), block,
                                     last ? 1 : 0, &channelUsed, channelOutput.data(), outFrames);
      if (c == 0) {
        used = channelUsed;
        produced = n;
      } else if (channelUsed != used || n != produced) {
        outOfStep = true;
        break;
      }
      for (int i = 0; i < n; ++i) {
        outputBlock[static_cast<std::size_t>(i) * outChannels + c] =
            std::clamp(channelOutput[i], -1.0f, 1.0f);
      }
    }
    if (outOfStep) break;
    // The resampler neither took nor gave anything: going round again
    // would spin forever on the same frames.
    if (used == 0 && produced == 0) break;

    if (produced > 0 && sf_writef_float(output.handle, outputBlock.data(), produced) != produced) {
      return false;
    }
    carry = block - used;
    std::copy_n(inputBlock.begin() + static_cast<std::ptrdiff_t>(used) * inChannels,
                carry * inChannels, inputBlock.begin());
  } while (!(last && carry == 0));
  return output.Close();
}

bool ConvertAudio(const std::string& sourcePath, const std::string& destinationPath, int sampleRate,
                  int channels) {
  if (sourcePath.empty()) return false;
  SoundFileSource source(sourcePath);
  return source.IsOpen() && ConvertAudio(source, destinationPath, sampleRate, channels);
}

}  // namespace qrf
