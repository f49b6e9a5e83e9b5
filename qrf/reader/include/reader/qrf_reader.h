// Reads a QRF file back: checks its structure (the WAV audio part, the video
// header, the record count) and gives its pictures in playing order and the
// sound as 16-bit PCM. Not part of libqrf.so: qrfconv (--inspect, --export,
// --export-video) and the program's viewer link it as a static library; it
// shares the writer's byte layout through container_layout.h, which its
// users do not see.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qrf {

// What a file is before its structure counts: only a QRF file has problems.
enum class QrfFileKind { Qrf, Missing, Unreadable, NotQrf };

// "not found", "cannot be read", "not a QRF file"; empty for Qrf.
const char* KindText(QrfFileKind kind);

// The file's parts as its audio part and video header describe them.
struct QrfLayout {
  std::int64_t fileBytes = 0;
  // Audio part.
  std::int64_t audioBytes = 0;  // A: the WAV file, header included
  int audioFormat = 0;          // libsndfile's format word
  int sampleRate = 0;
  int channels = 0;
  std::int64_t audioFrames = 0;
  // Video header.
  int width = 0;                 // W
  int height = 0;                // H
  int recordSize = 0;            // R
  int framesPerSecond = 0;       // F
  int pictureCount = 0;          // C
  int picturesPerRecord = 0;     // N
  std::int64_t recordCount = 0;  // K; 0 while the header cannot be trusted

  bool IsImaAdpcm() const;
  int BandHeight() const;        // H16: H rounded up to a multiple of 16
  int RecordsPerSecond() const;  // b = F / N; 0 when N is 0
  double AudioSeconds() const;
  double PictureSeconds() const;  // C / F
};

// 8-bit R,G,B, rows top-down.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* Pixel(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// The audio part decoded to interleaved 16-bit samples, read in pieces.
class QrfSound {
 public:
  ~QrfSound();
  QrfSound(const QrfSound&) = delete;
  QrfSound& operator=(const QrfSound&) = delete;

  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  std::int64_t frames() const { return frames_; }

  // Up to `frames` frames into `samples` (room for frames x channels); the
  // number read, short of `frames` only at the end or when a read fails.
  std::int64_t Read(std::int16_t* samples, std::int64_t frames);
  bool Seek(std::int64_t frame);

 private:
  friend class QrfReader;
  struct Source;
  explicit QrfSound(std::unique_ptr<Source> source);

  std::unique_ptr<Source> source_;
  int sampleRate_ = 0;
  int channels_ = 0;
  std::int64_t frames_ = 0;
};

class QrfReader {
 public:
  // Opens the file and checks the audio part and the video header; records
  // are read when asked for.
  explicit QrfReader(const std::string& path);
  ~QrfReader();
  QrfReader(const QrfReader&) = delete;
  QrfReader& operator=(const QrfReader&) = delete;

  QrfFileKind kind() const { return kind_; }
  const QrfLayout& layout() const { return layout_; }
  // What the structure gets wrong, one sentence each; records not included.
  const std::vector<std::string>& problems() const { return problems_; }
  bool Sound() const { return kind_ == QrfFileKind::Qrf && problems_.empty(); }
  // Why the file cannot be played, in one line; empty when Sound().
  std::string Fault() const;

  // The first record of second `second`; nothing past the last record or
  // when the structure is not sound.
  std::optional<std::int64_t> RecordOfSecond(std::int64_t second) const;

  // Record `index`'s whole picture, W x N*H16. The problem when there is one,
  // worded to follow "record K ".
  std::optional<std::string> ReadStrip(std::int64_t index, RgbImage* strip) const;

  // Picture `number` of the C the file plays, counted from 0, W x H; nothing
  // with *problem set ("record 3 holds no whole JPEG") when it cannot be had.
  // It stays valid until the next call. The record read last is kept, so a
  // walk in playing order decodes each record once.
  const RgbImage* Picture(std::int64_t number, std::string* problem);

  // The sound, or nothing with *error set.
  std::unique_ptr<QrfSound> OpenSound(std::string* error) const;

 private:
  void CheckAudio();
  bool CheckHeader();
  // Record `index`'s N pictures into the kept record.
  std::optional<std::string> ReadRecordPictures(std::int64_t index);

  std::string path_;
  std::FILE* file_ = nullptr;
  QrfFileKind kind_ = QrfFileKind::Qrf;
  QrfLayout layout_;
  std::vector<std::string> problems_;

  std::int64_t keptRecord_ = -1;
  std::vector<RgbImage> keptPictures_;  // keptRecord_'s, in playing order
};

}  // namespace qrf
