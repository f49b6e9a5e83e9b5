#include "probe/sound_tracks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace qrf {
namespace {

// ISO 639-1 codes with their ISO 639-2 terminology and bibliographic codes,
// for the languages films are dubbed into most: containers tag either
// three-letter form (Matroska the bibliographic one), and users type
// either, or two letters.
struct Language {
  std::string_view two;
  std::string_view terminology;
  std::string_view bibliographic;
};
constexpr std::array<Language, 46> kLanguages{{
    {"ar", "ara", "ara"}, {"bg", "bul", "bul"}, {"ca", "cat", "cat"}, {"cs", "ces", "cze"},
    {"cy", "cym", "wel"}, {"da", "dan", "dan"}, {"de", "deu", "ger"}, {"el", "ell", "gre"},
    {"en", "eng", "eng"}, {"es", "spa", "spa"}, {"et", "est", "est"}, {"eu", "eus", "baq"},
    {"fa", "fas", "per"}, {"fi", "fin", "fin"}, {"fr", "fra", "fre"}, {"ga", "gle", "gle"},
    {"he", "heb", "heb"}, {"hi", "hin", "hin"}, {"hr", "hrv", "hrv"}, {"hu", "hun", "hun"},
    {"hy", "hye", "arm"}, {"id", "ind", "ind"}, {"is", "isl", "ice"}, {"it", "ita", "ita"},
    {"ja", "jpn", "jpn"}, {"ka", "kat", "geo"}, {"ko", "kor", "kor"}, {"lt", "lit", "lit"},
    {"lv", "lav", "lav"}, {"mk", "mkd", "mac"}, {"ms", "msa", "may"}, {"nl", "nld", "dut"},
    {"no", "nor", "nor"}, {"pl", "pol", "pol"}, {"pt", "por", "por"}, {"ro", "ron", "rum"},
    {"ru", "rus", "rus"}, {"sk", "slk", "slo"}, {"sl", "slv", "slv"}, {"sq", "sqi", "alb"},
    {"sr", "srp", "srp"}, {"sv", "swe", "swe"}, {"th", "tha", "tha"}, {"tr", "tur", "tur"},
    {"uk", "ukr", "ukr"}, {"zh", "zho", "chi"},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// One spelling for all forms of a code: the terminology code where the
// table knows the language, else the code as given.
std::string CanonicalLanguage(std::string_view code) {
  const std::string lower = Lower(code);
  for (const Language& language : kLanguages) {
    if (lower == language.two || lower == language.terminology || lower == language.bibliographic) {
      return std::string(language.terminology);
    }
  }
  return lower;
}

std::string LayoutName(const AVChannelLayout& layout) {
  char name[64] = "";
  if (layout.nb_channels <= 0 || av_channel_layout_describe(&layout, name, sizeof(name)) < 0) {
    return {};
  }
  // FFmpeg tells an unordered layout by its count alone: "2 channels".
  return name;
}

struct FormatCloser {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

}  // namespace

std::optional<std::vector<SoundTrack>> ProbeSoundTracks(const std::string& path) {
  // As in the library: FFmpeg would otherwise write to the host's stderr.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  const std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
  // Some containers tell the channels only in the first packets.
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
  // As the library rates the streams when none is chosen.
  const int best = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  std::vector<SoundTrack> tracks;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream& stream = *format->streams[i];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    SoundTrack track;
    track.number = static_cast<int>(tracks.size()) + 1;
    if (const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "language", nullptr, 0)) {
      track.language = Lower(tag->value);
      // Matroska and MP4 write "und" for a track nobody tagged.
      if (track.language == "und") track.language.clear();
    }
    track.layout = LayoutName(stream.codecpar->ch_layout);
    track.isDefault = static_cast<int>(i) == best;
    tracks.push_back(std::move(track));
  }
  return tracks;
}

std::string TrackLabel(const SoundTrack& track) {
  std::string label = std::to_string(track.number) + ":";
  std::string separator = " ";
  for (const std::string* part : {&track.language, &track.layout}) {
    if (part->empty()) continue;
    label += separator + *part;
    separator = ", ";
  }
  if (track.isDefault) label += " (default)";
  return label;
}

std::optional<int> FindSoundTrack(const std::vector<SoundTrack>& tracks, std::string_view choice) {
  int number = 0;
  const auto [end, error] = std::from_chars(choice.data(), choice.data() + choice.size(), number);
  if (error == std::errc() && end == choice.data() + choice.size()) {
    if (number >= 1 && number <= static_cast<int>(tracks.size())) return number;
    return std::nullopt;
  }
  const std::string language = CanonicalLanguage(choice);
  for (const SoundTrack& track : tracks) {
    if (!track.language.empty() && CanonicalLanguage(track.language) == language) {
      return track.number;
    }
  }
  return std::nullopt;
}

}  // namespace qrf
