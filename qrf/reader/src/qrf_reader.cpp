/*
 * Opens a file made of a WAV audio part, a video header and records of one fixed size, checks it,
 * and hands out its pictures and sound. The constructor runs the checks: the audio part comes
 * first, because its RIFF size tells where the video header begins, and the header fields then
 * give the record count. Faults are gathered in the order they are met, and the first is the one
 * reported. Pictures are fetched by number through the record that holds them, and the last record
 * read stays decoded. Sound is read through a file handle of its own.
 */
#include "reader/qrf_reader.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "container/container_layout.h"

namespace qrf {
namespace {

// A short read counts as a failure, so true means that the whole of the buffer was filled. The
// file position moves with each call, so nothing here may rely on where an earlier read left it.
bool ReadAt(std::FILE* file, std::int64_t offset, void* into, std::size_t length) {
  return file && fseeko(file, offset, SEEK_SET) == 0 && std::fread(into, 1, length, file) == length;
}

// libsndfile reads the audio part in place: a window of the first A bytes.
struct AudioWindow {
  std::FILE* file;
  sf_count_t length;
  // Kept apart from the file's own position, which is why the read callback seeks before each
  // read.
  sf_count_t position = 0;
};

// The callbacks get the window as a plain pointer, so it must stay at one address for as long as
// the SNDFILE opened on it lives. The lambdas capture nothing, which is what lets them become C
// function pointers.
SF_VIRTUAL_IO AudioWindowIo() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* w) { return static_cast<AudioWindow*>(w)->length; };
  io.seek = [](sf_count_t offset, int whence, void* w) {
    auto* window = static_cast<AudioWindow*>(w);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? window->position
                                                 : window->length;
    // With a length of 1000 and a position of 900, a seek of 200 from the current position lands
    // on 1000, not 1100.
    window->position = std::clamp<sf_count_t>(base + offset, 0, window->length);
    return window->position;
  };
  io.read = [](void* into, sf_count_t count, void* w) -> sf_count_t {
    auto* window = static_cast<AudioWindow*>(w);
    // Cut at the end of the window, so the video header behind it is not read as sound: at
    // position 900 of 1000 a request for 4096 bytes becomes 100, and at 1000 it becomes 0, which
    // reads as the end of the file.
    count = std::min(count, window->length - window->position);
    if (count <= 0 || fseeko(window->file, window->position, SEEK_SET) != 0) return 0;
    const sf_count_t got = static_cast<sf_count_t>(std::fread(into, 1, count, window->file));
    window->position += got;
    return got;
  };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* w) { return static_cast<AudioWindow*>(w)->position; };
  return io;
}

// Broken also stands for too little memory for the pixels, and OtherSize also for a picture turned
// away by its size before decoding.
enum class Decoded { Whole, Broken, OtherSize };

// The manager must stay the first member: libjpeg hands back a pointer to it, and error_exit casts
// that to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Kept free of objects with destructors: a corrupt stream leaves by longjmp.
// A picture of another size than expected is decoded row by row into one
// row's room, to tell a whole one from a broken one; one larger than
// expected is not decoded at all, so a forged size can ask neither for
// gigabytes nor for minutes.
Decoded DecodeJpeg(const std::uint8_t* data, std::size_t length, int width, int height,
                   RgbImage* picture) {
  jpeg_decompress_struct decoder;
  JpegError error;
  decoder.err = jpeg_std_error(&error.manager);
  // libjpeg's own error_exit ends the process, and a replacement may not return, so this one jumps
  // back to the setjmp below.
  error.manager.error_exit = [](j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
  };
  // Keeps libjpeg from printing its messages to stderr.
  error.manager.output_message = [](j_common_ptr) {};
  // Gives 0 when it is set and 1 when error_exit jumps back. The pixels belong to the caller's
  // picture, so a jump out of the decoding loop leaks none of them.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&decoder);
    return Decoded::Broken;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, data, static_cast<unsigned long>(length));
  jpeg_read_header(&decoder, TRUE);
  // Stored before anything is decided, since ReadStrip names the size found when it is not the
  // expected one.
  picture->width = static_cast<int>(decoder.image_width);
  picture->height = static_cast<int>(decoder.image_height);
  const bool expected = picture->width == width && picture->height == height;
  // Compares pixel counts in 64 bits, not the sides. With 320x480 expected, a 480x320 picture has
  // as many pixels and is still decoded, while 640x480 is turned away.
  if (std::uint64_t{decoder.image_width} * decoder.image_height >
      std::uint64_t(width) * std::uint64_t(height)) {
    jpeg_destroy_decompress(&decoder);
    return Decoded::OtherSize;
  }
  // Gives the three bytes per pixel that rowBytes counts on. It has to stand between reading the
  // header, which sets the default, and starting the decoder.
  decoder.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decoder);
  const std::size_t rowBytes = std::size_t(picture->width) * 3;
  // Caught here so that the decoder is still destroyed when the memory runs out.
  try {
    picture->rgb.resize(rowBytes * (expected ? picture->height : 1));
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&decoder);
    return Decoded::Broken;
  }
  while (decoder.output_scanline < decoder.output_height) {
    // At the expected size each scanline gets its own row; otherwise they all overwrite the one
    // row there is.
    JSAMPROW row = &picture->rgb[expected ? decoder.output_scanline * rowBytes : 0];
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return expected ? Decoded::Whole : Decoded::OtherSize;
}

}  // namespace

// Compares the whole format word, so the same codec in another container does not pass.
bool QrfLayout::IsImaAdpcm() const { return audioFormat == (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM); }

// The rows one picture takes up in a record's JPEG, padding included. ReadStrip expects N such
// bands, and ReadRecordPictures steps from one to the next by this height.
int QrfLayout::BandHeight() const { return PaddedHeight(height); }

// 30 frames a second with 5 pictures per record give 6 records a second. The result is 0 while N
// is unknown.
int QrfLayout::RecordsPerSecond() const {
  return picturesPerRecord > 0 ? framesPerSecond / picturesPerRecord : 0;
}

double QrfLayout::AudioSeconds() const {
  return sampleRate > 0 ? static_cast<double>(audioFrames) / sampleRate : 0.0;
}

double QrfLayout::PictureSeconds() const {
  return framesPerSecond > 0 ? static_cast<double>(pictureCount) / framesPerSecond : 0.0;
}

// ---- Sound

struct QrfSound::Source {
  std::FILE* file = nullptr;
  // OpenSound fills in the file and the length. libsndfile keeps a pointer to this member, so a
  // Source must not move while its audio is open.
  AudioWindow window{nullptr, 0};
  SF_VIRTUAL_IO io = AudioWindowIo();
  SNDFILE* audio = nullptr;

  // The decoder goes first, since it reads through the file.
  ~Source() {
    if (audio) sf_close(audio);
    if (file) std::fclose(file);
  }
};

QrfSound::QrfSound(std::unique_ptr<Source> source) : source_(std::move(source)) {}

// Defined here because deleting a Source needs its full definition.
QrfSound::~QrfSound() = default;

// The buffer needs room for frames times the channel count. The result is the number of frames
// read, which is smaller near the end.
std::int64_t QrfSound::Read(std::int16_t* samples, std::int64_t frames) {
  return frames > 0 ? sf_readf_short(source_->audio, samples, frames) : 0;
}

// A seek to frames_ itself is allowed and leaves nothing more to read.
bool QrfSound::Seek(std::int64_t frame) {
  return frame >= 0 && frame <= frames_ && sf_seek(source_->audio, frame, SEEK_SET) == frame;
}

// ---- Reader

QrfReader::QrfReader(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    // errno has to be looked at before another call can change it. A file that exists but may not
    // be opened counts as Unreadable.
    kind_ = errno == ENOENT || errno == ENOTDIR ? QrfFileKind::Missing : QrfFileKind::Unreadable;
    return;
  }
  if (fseeko(file_, 0, SEEK_END) != 0) {
    kind_ = QrfFileKind::Unreadable;
    return;
  }
  layout_.fileBytes = ftello(file_);
  CheckAudio();
  // CheckHeader reads at audioBytes, which CheckAudio works out, so the two cannot change places.
  if (Sound()) CheckHeader();
}

QrfReader::~QrfReader() {
  if (file_) std::fclose(file_);
}

// Without the RIFF and WAVE tags the file is NotQrf; later faults are noted as problems instead.
// The decoder is opened only to learn the format and is closed again, so its window can be a
// local.
void QrfReader::CheckAudio() {
  QrfLayout& r = layout_;
  std::uint8_t riff[12];
  // A file shorter than these 12 bytes ends here too.
  if (!ReadAt(file_, 0, riff, sizeof riff) || std::memcmp(riff + kRiffTagOffset, "RIFF", 4) != 0 ||
      std::memcmp(riff + kWaveTagOffset, "WAVE", 4) != 0) {
    kind_ = QrfFileKind::NotQrf;
    return;
  }
  // The RIFF size counts the bytes after its own field.
  r.audioBytes = std::int64_t{ReadField(riff, kRiffSizeField)} +
                 std::int64_t(kRiffSizeField.offset + kRiffSizeField.size);
  // A RIFF size of 1000 makes an audio part of 1008 bytes. A file that ends right after the video
  // header passes, with no records.
  if (r.audioBytes + static_cast<std::int64_t>(kVideoHeaderSize) > r.fileBytes) {
    problems_.push_back("the audio part's RIFF size runs past the end of the file");
    return;
  }
  AudioWindow window{file_, r.audioBytes};
  SF_VIRTUAL_IO io = AudioWindowIo();
  SF_INFO info{};
  SNDFILE* audio = sf_open_virtual(&io, SFM_READ, &info, &window);
  if (!audio) {
    // There is no handle to ask after a failed open, so the null argument fetches the error of
    // that open.
    problems_.push_back(std::string("the audio part does not read as WAV: ") +
                        sf_strerror(nullptr));
    return;
  }
  r.audioFormat = info.format;
  r.sampleRate = info.samplerate;
  r.channels = info.channels;
  r.audioFrames = info.frames;
  sf_close(audio);
  if (!r.IsImaAdpcm()) problems_.push_back("the audio part is not IMA ADPCM WAV");
}

// False when the header is too damaged for the records to be counted.
bool QrfReader::CheckHeader() {
  QrfLayout& r = layout_;
  VideoHeader h;
  if (!ReadAt(file_, r.audioBytes, h.data(), h.size())) {
    problems_.push_back("the video header is cut short");
    return false;
  }
  if (std::memcmp(h.data(), kVideoMagic, kVideoMagicSize) != 0) {
    problems_.push_back(std::string("the video header does not start with ") + kVideoMagic);
    return false;
  }
  r.width = static_cast<int>(ReadField(h.data(), kWidthField));
  r.height = static_cast<int>(ReadField(h.data(), kHeightField));
  r.recordSize = static_cast<int>(ReadField(h.data(), kRecordSizeField));
  r.framesPerSecond = static_cast<int>(ReadField(h.data(), kFramesPerSecondField));
  r.pictureCount = static_cast<int>(ReadField(h.data(), kPictureCountField));
  r.picturesPerRecord = static_cast<int>(ReadField(h.data(), kPicturesPerRecordField));

  constexpr VideoHeader kBlank = BlankVideoHeader();
  // Goes on after a mismatch, so each wrong fixed byte becomes a problem of its own.
  for (std::size_t at = 0; at < kVideoHeaderSize; ++at) {
    if (!IsVariableVideoByte(at) && h[at] != kBlank[at]) {
      problems_.push_back("video header byte " + std::to_string(at) + " is wrong");
    }
  }
  if (r.width < 1 || r.height < 1) problems_.push_back("the picture size is empty");
  if (r.picturesPerRecord < 1) problems_.push_back("N, pictures per record, is 0");
  if (r.recordSize <= static_cast<int>(kRecordLengthSize)) problems_.push_back("R is too small");
  // Has to come before the divisions below, as N or R may be 0. Leaving here keeps recordCount as
  // it was, and ReadStrip relies on that.
  if (!Sound()) return false;
  // With F 30 and N 5 there are 6 records a second; with N 4, RecordsPerSecond would cut 7.5 down
  // to 7.
  if (r.framesPerSecond % r.picturesPerRecord != 0 || r.framesPerSecond == 0) {
    problems_.push_back("F is not a multiple of N");
  }
  const std::int64_t recordBytes = r.fileBytes - r.audioBytes - std::int64_t{kVideoHeaderSize};
  if (recordBytes % r.recordSize != 0) {
    problems_.push_back("the records do not fill the file in whole records of R bytes");
  }
  // Rounds down, so a cut-off last record is not counted: 10500 bytes in records of 1000 give 10.
  // The faults from F onwards are only noted, and pictures can still be read.
  r.recordCount = recordBytes / r.recordSize;
  if (r.pictureCount % r.picturesPerRecord != 0) problems_.push_back("C is not a multiple of N");
  if (r.pictureCount > r.recordCount * r.picturesPerRecord) {
    problems_.push_back("C counts more pictures than the records hold");
  }
  return true;
}

const char* KindText(QrfFileKind kind) {
  switch (kind) {
    case QrfFileKind::Missing:
      return "not found";
    case QrfFileKind::Unreadable:
      return "cannot be read";
    case QrfFileKind::NotQrf:
      return "not a QRF file";
    case QrfFileKind::Qrf:
      break;
  }
  return "";
}

// The kind goes before the problems, and an empty string means that there is nothing to report.
std::string QrfReader::Fault() const {
  if (kind_ != QrfFileKind::Qrf) return KindText(kind_);
  return problems_.empty() ? std::string() : problems_.front();
}

// Gives the first record of a second: at 6 records a second, second 4 starts at record 24. A
// second that starts beyond the last record gives nothing.
std::optional<std::int64_t> QrfReader::RecordOfSecond(std::int64_t second) const {
  if (!Sound() || second < 0) return std::nullopt;
  const std::int64_t record = second * layout_.RecordsPerSecond();
  if (record >= layout_.recordCount) return std::nullopt;
  return record;
}

// Decodes a record's JPEG, which holds all its pictures one below the other. The text returned on
// failure is worded to follow "record k ", which Picture puts in front.
std::optional<std::string> QrfReader::ReadStrip(std::int64_t index, RgbImage* strip) const {
  const QrfLayout& r = layout_;
  // recordCount stays 0 unless W, H, N and R are usable.
  if (index < 0 || index >= r.recordCount) return "does not exist";
  std::vector<std::uint8_t> record(static_cast<std::size_t>(r.recordSize));
  // The index is 64 bits wide, so the product does not wrap in files of many gigabytes.
  const std::int64_t offset = r.audioBytes + std::int64_t{kVideoHeaderSize} + index * r.recordSize;
  if (!ReadAt(file_, offset, record.data(), record.size())) return "cannot be read";
  const std::uint32_t length = LoadLittleEndian(record.data(), kRecordLengthSize);
  // Without this the decoder would read past the buffer. An R of 1000 leaves room for at most 997
  // bytes.
  if (length > record.size() - kRecordLengthSize) return "has a length field beyond R - 3";
  switch (DecodeJpeg(record.data() + kRecordLengthSize, length, r.width,
                     r.picturesPerRecord * r.BandHeight(), strip)) {
    case Decoded::Whole:
      return std::nullopt;
    case Decoded::Broken:
      return "holds no whole JPEG";
    case Decoded::OtherSize:
      break;
  }
  return "holds a " + std::to_string(strip->width) + "x" + std::to_string(strip->height) +
         " picture instead of W x N*H16";
}

std::optional<std::string> QrfReader::ReadRecordPictures(std::int64_t index) {
  RgbImage strip;
  // A failure returns before the kept pictures are touched, so they still match keptRecord_.
  if (auto problem = ReadStrip(index, &strip)) return problem;
  // Band k holds the record's k-th picture in its top H rows; the rest of
  // the band is padding.
  const QrfLayout& r = layout_;
  const std::size_t rowBytes = std::size_t(r.width) * 3;
  keptPictures_.assign(static_cast<std::size_t>(r.picturesPerRecord), RgbImage{});
  for (int band = 0; band < r.picturesPerRecord; ++band) {
    RgbImage& picture = keptPictures_[static_cast<std::size_t>(band)];
    picture.width = r.width;
    picture.height = r.height;
    // At a width of 320 a row has 960 bytes, so with bands of 128 rows band 2 starts at byte 2 *
    // 128 * 960 = 245760.
    const auto top = strip.rgb.begin() + std::ptrdiff_t(rowBytes * band * r.BandHeight());
    picture.rgb.assign(top, top + std::ptrdiff_t(rowBytes * r.height));
  }
  // Set last, once the pictures it stands for are all in place.
  keptRecord_ = index;
  return std::nullopt;
}

// The pointer leads into keptPictures_ and holds only until a picture of another record is read.
// The problem text is written only when the result is null.
const RgbImage* QrfReader::Picture(std::int64_t number, std::string* problem) {
  const QrfLayout& r = layout_;
  if (number < 0 || number >= r.pictureCount || r.picturesPerRecord < 1) {
    *problem = "picture " + std::to_string(number) + " does not exist";
    return nullptr;
  }
  // With N 5, picture 17 is picture 2 of record 3.
  const std::int64_t record = number / r.picturesPerRecord;
  // Reading pictures in order therefore decodes a record once for all its N pictures.
  if (record != keptRecord_) {
    if (auto fault = ReadRecordPictures(record)) {
      *problem = "record " + std::to_string(record) + " " + *fault;
      return nullptr;
    }
  }
  return &keptPictures_[static_cast<std::size_t>(number % r.picturesPerRecord)];
}

// Opens the path a second time, so the sound has its own file position and does not depend on the
// reader staying alive. Faults in the video part do not stop it.
std::unique_ptr<QrfSound> QrfReader::OpenSound(std::string* error) const {
  // Problems of the audio part come first and stop the checks.
  if (kind_ != QrfFileKind::Qrf || !layout_.IsImaAdpcm()) {
    *error = Fault();
    return nullptr;
  }
  auto source = std::make_unique<QrfSound::Source>();
  source->file = std::fopen(path_.c_str(), "rb");
  if (!source->file) {
    *error = KindText(QrfFileKind::Unreadable);
    return nullptr;
  }
  // Must be filled in before the open below, which already reads through it.
  source->window = {source->file, layout_.audioBytes};
  SF_INFO info{};
  source->audio = sf_open_virtual(&source->io, SFM_READ, &info, &source->window);
  if (!source->audio) {
    *error = std::string("the audio part does not read as WAV: ") + sf_strerror(nullptr);
    return nullptr;
  }
  // Moving the pointer leaves the Source at its address, so the io window that libsndfile holds
  // stays valid.
  std::unique_ptr<QrfSound> sound(new QrfSound(std::move(source)));
  sound->sampleRate_ = info.samplerate;
  sound->channels_ = info.channels;
  sound->frames_ = info.frames;
  return sound;
}

}  // namespace qrf
