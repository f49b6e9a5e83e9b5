/*
 * Converts sound from a SoundSource into a new sound file with another rate, channel count or
 * sample coding. AudioConversion opens the output and the resamplers when constructed, then each
 * Step reads a block, resamples it channel by channel, writes it and carries the frames left over
 * into the next block. Step has to be called until the state is no longer kConverting, because the
 * output is closed and its result known only in the last step. ConvertAudio does this in one call.
 */
#include "sound/audio_coding.h"

#include <libresample.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace qrf {
namespace {

constexpr std::int64_t kBlockFrames = 4096;
// Keeps the container and byte order of a sndfile format and drops the low 16 bits, the sample
// coding, so that Open can put its own there.
constexpr int kContainerMask = 0x3FFF0000;

struct SndFile {
  SNDFILE* handle = nullptr;
  ~SndFile() {
    if (handle) sf_close(handle);
  }
  // Closing writes the final header; a failure there loses the file.
  bool Close() {
    const int error = sf_close(handle);
    // Cleared whatever the result, so the destructor does not close the handle again.
    handle = nullptr;
    return error == 0;
  }
};

// Owns the handles opened so far, so those of the first channels are also freed when a later
// resample_open fails.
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

  // Gives at most the frames that remain and reports the end together with the last of them. With
  // 10000 frames and 4096 wanted each time, the calls give 4096, 4096 and 1808, the third with
  // last set. An empty file gives 0 frames and last at once.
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
  // Zeroed because sf_open expects format to be 0 when it opens a file for reading.
  SF_INFO info_{};
  SndFile file_;
  sf_count_t read_ = 0;
};

}  // namespace

struct AudioConversion::Work {
  int inChannels = 0;
  int outChannels = 0;
  double ratio = 0;
  bool mixToMono = false;
  int outFrames = 0;
  SndFile output;
  Resamplers resamplers;
  std::vector<float> inputBlock;
  std::vector<float> outputBlock;
  std::vector<float> channelInput;
  std::vector<float> channelOutput;
  // Frames read but not yet taken by the resamplers; once the last frames
  // are read, the carry is worked off with the end flag set.
  std::int64_t carry = 0;
  // Once set it stays set: Step stops reading the source and works only on the carry.
  bool last = false;
};

std::unique_ptr<SoundSource> OpenSoundFile(const std::string& path) {
  if (path.empty()) return nullptr;
  auto source = std::make_unique<SoundFileSource>(path);
  if (!source->IsOpen()) return nullptr;
  return source;
}

AudioConversion::AudioConversion(SoundSource& source, const std::string& destinationPath,
                                 int sampleRate, int channels, SampleCoding coding)
    : source_(source), work_(std::make_unique<Work>()) {
  // A failed opening shows only in the state; Step then returns kFailed without touching the
  // source.
  if (!Open(destinationPath, sampleRate, channels, coding)) state_ = State::kFailed;
}

bool AudioConversion::Open(const std::string& destinationPath, int sampleRate, int channels,
                           SampleCoding coding) {
  Work& w = *work_;
  w.inChannels = source_.Channels();
  if (w.inChannels <= 0 || source_.SampleRate() <= 0 || destinationPath.empty()) return false;
  w.ratio = static_cast<double>(sampleRate) / source_.SampleRate();
  SF_INFO out{};
  out.format = source_.Container() |
               (coding == SampleCoding::kPcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_IMA_ADPCM);
  out.samplerate = sampleRate;
  // Channels are never added: a mono source stays mono when two are asked for.
  out.channels = std::min(channels, w.inChannels);
  if (!sf_format_check(&out)) return false;
  w.output.handle = sf_open(destinationPath.c_str(), SFM_WRITE, &out);
  if (!w.output.handle) return false;
  // Tags are set before the first samples are written, so that they can go into the file's header.
  // A source without a tag gives null and the tag is left out.
  for (int type = SF_STR_TITLE; type <= SF_STR_DATE; ++type) {
    if (const char* text = source_.Tag(type)) sf_set_string(w.output.handle, type, text);
  }

  w.outChannels = out.channels;
  // Only stereo to mono is averaged. Any other reduction keeps the first outChannels channels and
  // leaves out the rest.
  w.mixToMono = w.outChannels == 1 && w.inChannels == 2;
  // Room for a full block at the new rate and 1000 frames more: 44100 to 22050 Hz is a ratio of
  // 0.5 and gives 3048.
  w.outFrames = static_cast<int>(w.ratio * kBlockFrames + 1000);
  w.inputBlock.resize(kBlockFrames * w.inChannels);
  w.outputBlock.resize(static_cast<std::size_t>(w.outFrames) * w.inChannels);
  w.channelInput.resize(kBlockFrames);
  w.channelOutput.resize(w.outFrames);
  // A resampler keeps filter history from block to block, so channels cannot share one.
  for (int c = 0; c < w.inChannels; ++c) {
    void* handle = resample_open(1, w.ratio, w.ratio);
    if (!handle) return false;  // a rate outside what the resampler can do
    w.resamplers.handles.push_back(handle);
  }
  return true;
}

// Defined here, where Work is a complete type, as unique_ptr needs to delete it.
AudioConversion::~AudioConversion() = default;

AudioConversion::State AudioConversion::Fail() {
  state_ = State::kFailed;
  return state_;
}

AudioConversion::State AudioConversion::Step() {
  if (state_ != State::kConverting) return state_;
  Work& w = *work_;
  std::int64_t got = 0;
  // New frames go behind the carried ones: with a carry of 96, reading starts at frame 96 and asks
  // for 4000. After the last read got stays 0 and the block is the carry alone.
  if (!w.last && !source_.Read(w.inputBlock.data() + w.carry * w.inChannels, kBlockFrames - w.carry,
                               &got, &w.last)) {
    return Fail();
  }
  const int block = static_cast<int>(got + w.carry);
  // An empty source, the resamplers out of step with each other, or neither
  // taking nor giving anything (going round again would spin forever on the
  // same frames) end the file where it is, as does the last block.
  bool ends = block == 0;
  int used = 0;
  int produced = 0;
  for (int c = 0; c < w.outChannels && !ends; ++c) {
    for (int i = 0; i < block; ++i) {
      const float* frame = &w.inputBlock[static_cast<std::size_t>(i) * w.inChannels];
      w.channelInput[i] = w.mixToMono ? (frame[0] + frame[1]) / 2 : frame[c];
    }
    int channelUsed = 0;
    const int n =
        resample_process(w.resamplers.handles[c], w.ratio, w.channelInput.data(), block,
                         w.last ? 1 : 0, &channelUsed, w.channelOutput.data(), w.outFrames);
    // The first channel sets the counts the others must match, since the interleaved block and the
    // carry have one length for all channels.
    if (c == 0) {
      used = channelUsed;
      produced = n;
    } else if (channelUsed != used || n != produced) {
      ends = true;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // The resampling filter can overshoot full scale, and a value beyond 1 could wrap round when
      // it is stored as an integer sample.
      w.outputBlock[static_cast<std::size_t>(i) * w.outChannels + c] =
          std::clamp(w.channelOutput[i], -1.0f, 1.0f);
    }
  }
  ends = ends || (used == 0 && produced == 0);
  if (!ends) {
    // Nothing produced is no error while frames are being used: the resampler may still be filling
    // its filter.
    if (produced > 0 &&
        sf_writef_float(w.output.handle, w.outputBlock.data(), produced) != produced) {
      return Fail();
    }
    w.carry = block - used;
    // Moves the unused frames to the front: of 4096 with 4000 used, frames 4000 to 4095 become 0
    // to 95.
    std::copy_n(w.inputBlock.begin() + static_cast<std::ptrdiff_t>(used) * w.inChannels,
                w.carry * w.inChannels, w.inputBlock.begin());
    if (!(w.last && w.carry == 0)) return state_;
  }
  // Reached only when the file ends; kDone therefore also means that closing succeeded.
  state_ = w.output.Close() ? State::kDone : State::kFailed;
  return state_;
}

bool ConvertAudio(SoundSource& source, const std::string& destinationPath, int sampleRate,
                  int channels, SampleCoding coding) {
  AudioConversion conversion(source, destinationPath, sampleRate, channels, coding);
  while (conversion.Step() == AudioConversion::State::kConverting) {
  }
  return conversion.state() == AudioConversion::State::kDone;
}

bool ConvertAudio(const std::string& sourcePath, const std::string& destinationPath, int sampleRate,
                  int channels) {
  const std::unique_ptr<SoundSource> source = OpenSoundFile(sourcePath);
  // Without a source it returns before the destination is opened, so a file already there is left
  // alone.
  return source && ConvertAudio(*source, destinationPath, sampleRate, channels);
}

}  // namespace qrf
