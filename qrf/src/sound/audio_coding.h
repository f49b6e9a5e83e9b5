// Turns captured PCM into the IMA ADPCM WAV file of the output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qrf {

// Where the conversion takes its frames from.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;
  // The libsndfile major format the output keeps (its container).
  virtual int Container() const = 0;
  // A text tag of libsndfile's kinds, or null.
  virtual const char* Tag(int) const { return nullptr; }
  // Reads up to `wanted` interleaved frames as floats of full scale 1;
  // `last` tells that they reach the end of the source. False on a read
  // error or when the source was given up.
  virtual bool Read(float* out, std::int64_t wanted, std::int64_t* got, bool* last) = 0;
};

// A finished sound file (UTF-8 path) of any kind libsndfile reads; null when
// it cannot be read.
std::unique_ptr<SoundSource> OpenSoundFile(const std::string& path);

// How the output's samples are stored: IMA ADPCM for the player, or 16-bit
// PCM for a look at what it will play.
enum class SampleCoding { kImaAdpcm, kPcm16 };

// Resamples every frame of `source` to sampleRate with at most `channels`
// channels and writes them to destinationPath (UTF-8), a block at a time:
// one thread may work off the first blocks and another the rest.
class AudioConversion {
 public:
  enum class State { kConverting, kDone, kFailed };

  AudioConversion(SoundSource& source, const std::string& destinationPath, int sampleRate,
                  int channels, SampleCoding coding = SampleCoding::kImaAdpcm);
  ~AudioConversion();
  AudioConversion(const AudioConversion&) = delete;
  AudioConversion& operator=(const AudioConversion&) = delete;

  // Converts the next block; kDone once the file is complete. kFailed when
  // reading, resampling or writing failed; the state then stays.
  State Step();
  State state() const { return state_; }

 private:
  struct Work;
  // Opens the output and the resamplers; false when either cannot be had.
  bool Open(const std::string& destinationPath, int sampleRate, int channels, SampleCoding coding);
  State Fail();

  SoundSource& source_;
  std::unique_ptr<Work> work_;
  State state_ = State::kConverting;
};

// Every block of an AudioConversion at once. False when it failed.
bool ConvertAudio(SoundSource& source, const std::string& destinationPath, int sampleRate,
                  int channels, SampleCoding coding = SampleCoding::kImaAdpcm);

// The same, from a finished sound file (UTF-8 path) of any kind libsndfile
// reads; false also when it cannot be read.
bool ConvertAudio(const std::string& sourcePath, const std::string& destinationPath, int sampleRate,
                  int channels);

}  // namespace qrf
