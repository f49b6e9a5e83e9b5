// The conversion options kept in config.ini, section "Transcoding Option":
// item lists, defaults, profiles and the rules that turn them into numbers.
// Shared by the windowed program and the command-line converter, so both
// read the same keys the same way. No user-interface code lives here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace options {

inline constexpr std::string_view kSection = "Transcoding Option";

// List keys and profile texts are read as fixed buffers of this size.
inline constexpr std::size_t kTextBufferLength = 1000;
inline constexpr int kMaxProfiles = 10;

inline constexpr std::array<std::string_view, 4> kSampleRateItems = {"8kHz", "11kHz", "22kHz",
                                                                     "44kHz"};
inline constexpr int kDefaultSampleRateItem = 2;
inline constexpr std::array<std::string_view, 4> kRotationItems = {"N/A", "Rotate Left 90",
                                                                   "Rotate 180", "Rotate Right 90"};

// Every key of the section but the per-profile ones, read once.
struct TranscodingOptions {
  std::vector<std::string> resolutions;
  int defaultResolution = 0;
  std::vector<std::string> profiles;
  int customProfile = 0;
  int defaultProfile = 0;
  std::vector<std::string> graphicRates;
  std::vector<std::string> frameRates;
  bool disableResolution = false;
  bool disablePredefine = false;
  bool disableRotation = false;
  bool disableImageOption = false;
  int previewInterval = 0;
  int graphicMirror = 0;
  bool graphicOptimizer = false;
  int compressionAccuracy = 0;  // already lowered to 100 when above
  // "Silent Sound": a source without sound converts with silence instead of
  // failing.
  bool silentSound = false;
  // "Exact Decode": every picture decoded in full, without the shortcuts
  // that leave out detail the output's scaling drops.
  bool exactDecode = false;
  // "Auto Crop": black borders found in each source and cut off before the
  // fit; on unless config.ini turns it off.
  bool autoCrop = true;
  // "Level Loudness": the sound gets one gain towards a loudness a small
  // speaker plays clearly.
  bool levelLoudness = false;
};

inline constexpr std::string_view kSilentSoundKey = "Silent Sound";
inline constexpr std::string_view kExactDecodeKey = "Exact Decode";
inline constexpr std::string_view kAutoCropKey = "Auto Crop";
inline constexpr std::string_view kLevelLoudnessKey = "Level Loudness";

TranscodingOptions ReadTranscodingOptions(std::string_view configPath);

// "Predefine0".."Predefine9" up to the first empty one.
std::vector<std::string> ReadProfileNames(std::string_view configPath);

// How long to let a freshly opened source settle, in milliseconds.
int ReadConversionReadyTime(std::string_view configPath);

// A profile as config.ini gives it: item indices of the rate lists, the
// sample rate in Hz and the channel key's raw value.
struct ProfileSettings {
  int graphicRateItem = 0;
  int sampleRate = 0;
  int frameRateItem = 0;
  int channels = 0;
};

// profile k's settings for the picture size at sizeItem: its
// "Predefine Compression" list holds one graphic-rate item per size and
// its last item serves every later size.
ProfileSettings ReadProfile(std::string_view configPath, int profile, int sizeItem);

// A profile turned into the numbers a conversion takes.
struct ResolvedProfile {
  int sampleRate = 0;   // one of 8000, 11025, 22050, 44100
  int channels = 0;     // 1 or 2
  int frameRate = 0;    // 0 when the profile names no item of the list
  int graphicRate = 0;  // KB per second, 0 likewise
};

ResolvedProfile ResolveProfile(const TranscodingOptions& options, std::string_view configPath,
                               int profile, int sizeItem);

// Index of the first profile of that name, matched without regard to case
// since a typed name seldom keeps config.ini's capitals; -1 when none.
int FindProfile(const TranscodingOptions& options, std::string_view name);

// Splits at every ','; empty pieces stay, a trailing ',' adds none.
std::vector<std::string> SplitItemList(std::string_view text);

// The item, or an empty text for an index outside the list.
std::string ItemAt(const std::vector<std::string>& items, int index);

// Optional blanks and sign, then decimal digits; 0 without digits.
int LeadingNumber(std::string_view text);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// "96X64" is 96 by 64; without an upper-case 'X' the height is the width.
PictureSize ParseSize(std::string_view text);

int SampleRateItem(int hertz);
int SampleRateOfItem(int item);

// Megabytes one hour of output takes, whole numbers throughout.
std::int64_t EstimateMegabytesPerHour(int sampleRate, int channels, int graphicRate);

}  // namespace options
