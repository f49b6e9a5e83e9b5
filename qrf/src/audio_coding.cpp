/*
 * Re-encodes an audio file as IMA ADPCM in the container it came in, at another sample rate and
 * with no more channels than asked for. Each round fills a block, runs it channel by channel
 * through the resamplers, interleaves the results and writes them. Frames the resamplers did not
 * take are carried into the next round.
 */
#include "audio_coding.h"

#include <libresample.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qrf {
namespace {

constexpr sf_count_t kBlockFrames = 4096;
constexpr int kContainerMask = 0x3FFF0000;

struct SndFile {
  SNDFILE* handle = nullptr;
  ~SndFile() {
    if (handle) sf_close(handle);
  }
  // Closing writes the final header; a failure there loses the file.
  bool Close() {
    const int error = sf_close(handle);
    // Cleared so that the destructor does not close it again.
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

}  // namespace

bool ConvertAudio(const std::string& sourcePath, const std::string& destinationPath, int sampleRate,
                  int channels) {
  if (sourcePath.empty()) return false;
  SF_INFO in{};
  SndFile input;
  input.handle = sf_open(sourcePath.c_str(), SFM_READ, &in);
  if (!input.handle) return false;

  const double ratio = static_cast<double>(sampleRate) / in.samplerate;
  SF_INFO out = in;
  out.format = (in.format & kContainerMask) | SF_FORMAT_IMA_ADPCM;
  out.samplerate = sampleRate;
  // Channels are never added: a mono source stays mono when two are asked for.
  out.channels = std::min(channels, in.channels);
  // Comes before the output is opened, so a format libsndfile cannot write leaves the destination
  // untouched.
  if (!sf_format_check(&out) || destinationPath.empty()) return false;

  SndFile output;
  output.handle = sf_open(destinationPath.c_str(), SFM_WRITE, &out);
  if (!output.handle) return false;

  // Set before any sound is written, so that the texts can go into the header.
  for (int type = SF_STR_TITLE; type <= SF_STR_DATE; ++type) {
    if (const char* text = sf_get_string(input.handle, type)) {
      sf_set_string(output.handle, type, text);
    }
  }

  const int inChannels = in.channels;
  const int outChannels = out.channels;
  // Only stereo to mono is averaged. Otherwise output channel c is source channel c, and further
  // source channels are dropped.
  const bool mixToMono = outChannels == 1 && inChannels == 2;
  // Room for a whole block after resampling, with a margin: a ratio of 0.5 gives 2048 + 1000 =
  // 3048 frames.
  const int outFrames = static_cast<int>(ratio * kBlockFrames + 1000);
  std::vector<float> inputBlock(kBlockFrames * inChannels);
  std::vector<float> outputBlock(static_cast<std::size_t>(outFrames) * inChannels);
  std::vector<float> channelInput(kBlockFrames);
  std::vector<float> channelOutput(outFrames);

  Resamplers resamplers;
  for (int c = 0; c < inChannels; ++c) {
    // A resampler keeps history between blocks, so each channel needs its own.
    void* handle = resample_open(1, ratio, ratio);
    if (!handle) return false;  // a rate outside what the resampler can do
    resamplers.handles.push_back(handle);
  }

  // consumed counts frames the resamplers took; read counts frames taken from
  // the file, which runs ahead of consumed by the frames carried over.
  sf_count_t consumed = 0;
  sf_count_t read = 0;
  sf_count_t carry = 0;
  while (consumed < in.frames) {
    // With 96 frames carried over, 4000 new ones fill the block.
    const sf_count_t wanted = std::min(kBlockFrames - carry, in.frames - read);
    // Tells the resampler to give out its tail. It stays 1 in later rounds, as read no longer
    // grows.
    const int last = (read + wanted == in.frames) ? 1 : 0;
    if (wanted > 0 &&
        sf_readf_float(input.handle, inputBlock.data() + carry * inChannels, wanted) != wanted) {
      return false;  // stale buffer contents would otherwise be played as sound
    }
    read += wanted;
    const int block = static_cast<int>(wanted + carry);

    int used = 0;
    int produced = 0;
    bool outOfStep = false;
    for (int c = 0; c < outChannels; ++c) {
      for (int i = 0; i < block; ++i) {
        const float* frame = &inputBlock[static_cast<std::size_t>(i) * inChannels];
        channelInput[i] = mixToMono ? (frame[0] + frame[1]) / 2 : frame[c];
      }
      int channelUsed = 0;
      const int n = resample_process(resamplers.handles[c], ratio, channelInput.data(), block, last,
                                     &channelUsed, channelOutput.data(), outFrames);
      // The first channel sets the counts, and the others must match them, or the interleaved
      // frames would mix different moments.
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
    // If 4000 of 4096 frames were taken, the last 96 move to the front, and the next read goes in
    // behind them.
    carry = block - used;
    std::copy_n(inputBlock.begin() + static_cast<std::ptrdiff_t>(used) * inChannels,
                carry * inChannels, inputBlock.begin());
    consumed += used;
  }
  return output.Close();
}

}  // namespace qrf
