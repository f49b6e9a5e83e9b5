/*
 * Reads the conversion settings and numbered profiles from one section of an ini file and turns
 * them into numbers. List settings are comma-separated text, and profiles refer to their entries
 * by index, so ResolveProfile needs the options read earlier as well as the file. ReadProfile
 * fetches the raw indexes, ItemAt picks the entry and LeadingNumber takes the figure in front of
 * its unit. Nothing is cached here: each read goes back to the file through the platform profile
 * functions.
 */
#include "options/transcoding_options.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/profile.h"

namespace options {
namespace {

std::string ReadText(std::string_view configPath, std::string_view key, std::string_view fallback) {
  return platform::ReadProfileString(configPath, kSection, key, fallback, kTextBufferLength);
}

int ReadInt(std::string_view configPath, std::string_view key, int fallback) {
  return platform::ReadProfileInt(configPath, kSection, key, fallback);
}

// Profile keys end in the single character '0' + k.
std::string ProfileKey(std::string_view stem, int profile) {
  // One character holds the number, so just 0 to 9 give a digit; 10 would give ':'.
  return std::string(stem) + static_cast<char>('0' + profile);
}

}  // namespace

// Empty items between commas are kept, so later items hold their index: "a,,b" gives three. A
// trailing comma adds no item, and empty text gives an empty list.
std::vector<std::string> SplitItemList(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const auto comma = text.find(',');
    items.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

// An index outside the list gives empty text, which LeadingNumber then reads as 0.
std::string ItemAt(const std::vector<std::string>& items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return {};
  return items[static_cast<std::size_t>(index)];
}

// Reads "25 KB/Sec" as 25 and text without a leading number as 0. Figures beyond the range of int
// end at INT_MAX or INT_MIN.
int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Resetting to one above INT_MAX on each further digit keeps the product within long long, and
    // negated it is exactly INT_MIN.
    if (value > INT_MAX) value = INT_MAX + 1LL;  // saturate; sign applied below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// "96X64" gives 96 by 64. Without a capital X the one number serves as both width and height, so
// "96" gives 96 by 96.
PictureSize ParseSize(std::string_view text) {
  const int width = LeadingNumber(text);
  const auto cross = text.find('X');
  const int height =
      cross == std::string_view::npos ? width : LeadingNumber(text.substr(cross + 1));
  return {width, height};
}

int SampleRateItem(int hertz) {
  switch (hertz) {
    case 8000:
      return 0;
    case 11025:
      return 1;
    case 44100:
      return 3;
    default:
      return kDefaultSampleRateItem;
  }
}

// Item 2 and unknown items share the default, so the result is one of four fixed rates whatever
// the input.
int SampleRateOfItem(int item) {
  switch (item) {
    case 0:
      return 8000;
    case 1:
      return 11025;
    case 3:
      return 44100;
    default:
      return 22050;
  }
}

// Sound counts as half a byte per sample and channel, pictures as graphicRate KB per second. With
// 22050 Hz, 2 channels and rate 25 that is 22050 + 25600 = 47650 bytes per second, or 163 MB per
// hour after rounding down.
std::int64_t EstimateMegabytesPerHour(int sampleRate, int channels, int graphicRate) {
  const std::int64_t bytesPerSecond =
      std::int64_t{sampleRate / 2} * channels + std::int64_t{graphicRate} * 1024;
  return bytesPerSecond * 3600 / 1024 / 1024;
}

std::vector<std::string> ReadProfileNames(std::string_view configPath) {
  std::vector<std::string> names;
  for (int i = 0; i < kMaxProfiles; ++i) {
    std::string name = ReadText(configPath, ProfileKey("Predefine", i), "");
    // Stopping at the first gap keeps each name's position equal to its profile number, which the
    // other keys of that profile are built from.
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return names;
}

TranscodingOptions ReadTranscodingOptions(std::string_view configPath) {
  TranscodingOptions o;
  o.resolutions = SplitItemList(ReadText(configPath, "Resolution", "96X64"));
  o.defaultResolution = ReadInt(configPath, "Default Resolution", 0);
  o.profiles = ReadProfileNames(configPath);
  o.customProfile = ReadInt(configPath, "Customize Define", 0);
  o.defaultProfile = ReadInt(configPath, "Default Predefine", 0);
  o.graphicRates = SplitItemList(ReadText(configPath, "Graphic Rate", "25 KB/Sec"));
  o.frameRates = SplitItemList(ReadText(configPath, "Frame Rate", "14 Frame/Sec"));
  // The disable switches need exactly 1, while the on/off settings further down accept any
  // non-zero number.
  o.disableResolution = ReadInt(configPath, "Disable Resolution", 0) == 1;
  o.disablePredefine = ReadInt(configPath, "Disable Predefine", 0) == 1;
  o.disableRotation = ReadInt(configPath, "Disable Rotation", 0) == 1;
  o.disableImageOption = ReadInt(configPath, "Disable Image Option", 0) == 1;
  o.previewInterval = ReadInt(configPath, "Preview Interval", 0);
  o.graphicMirror = ReadInt(configPath, "Graphic Mirror", 0);
  o.graphicOptimizer = ReadInt(configPath, "Graphic Optimizer", 0) != 0;
  const int accuracy = ReadInt(configPath, "Compression Accuracy", 0);
  o.compressionAccuracy = accuracy > 100 ? 100 : accuracy;
  o.silentSound = ReadInt(configPath, kSilentSoundKey, 0) != 0;
  o.exactDecode = ReadInt(configPath, kExactDecodeKey, 0) != 0;
  o.autoCrop = ReadInt(configPath, kAutoCropKey, 1) != 0;
  o.levelLoudness = ReadInt(configPath, kLevelLoudnessKey, 0) != 0;
  return o;
}

int ReadConversionReadyTime(std::string_view configPath) {
  return ReadInt(configPath, "Conversion Ready Time", 1000);
}

// The compression entry is itself a list with one item per picture size. For "5,7,9" and sizeItem
// 2 two items are dropped and 9 remains. When the list is shorter than that, its last item stays
// in use: "5,7" with sizeItem 3 gives 7.
ProfileSettings ReadProfile(std::string_view configPath, int profile, int sizeItem) {
  ProfileSettings p;
  std::string compression = ReadText(configPath, ProfileKey("Predefine Compression", profile), "5");
  std::string_view rest = compression;
  // Counting down from a missing size selection (-1) would never end.
  for (int n = sizeItem; n > 0 && !rest.empty(); --n) {
    const auto comma = rest.find(',');
    if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  }
  p.graphicRateItem = LeadingNumber(rest);
  p.sampleRate = ReadInt(configPath, ProfileKey("Predefine Sampling", profile), 22050);
  p.frameRateItem = ReadInt(configPath, ProfileKey("Predefine FrameRate", profile), 25);
  p.channels = ReadInt(configPath, ProfileKey("Predefine Channel", profile), 2);
  return p;
}

ResolvedProfile ResolveProfile(const TranscodingOptions& options, std::string_view configPath,
                               int profile, int sizeItem) {
  const ProfileSettings p = ReadProfile(configPath, profile, sizeItem);
  ResolvedProfile r;
  // The trip through the item number forces whatever the file holds onto a supported rate.
  r.sampleRate = SampleRateOfItem(SampleRateItem(p.sampleRate));
  r.channels = p.channels == 2 ? 2 : 1;
  r.frameRate = LeadingNumber(ItemAt(options.frameRates, p.frameRateItem));
  r.graphicRate = LeadingNumber(ItemAt(options.graphicRates, p.graphicRateItem));
  return r;
}

// The lengths must match too, so a prefix does not count. The first match wins, and -1 means there
// is none. The lambda takes unsigned char because tolower is undefined for negative values.
int FindProfile(const TranscodingOptions& options, std::string_view name) {
  for (std::size_t i = 0; i < options.profiles.size(); ++i) {
    if (std::ranges::equal(options.profiles[i], name, [](unsigned char a, unsigned char b) {
          return std::tolower(a) == std::tolower(b);
        })) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace options
