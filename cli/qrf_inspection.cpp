#include "qrf_inspection.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "container/container_layout.h"

namespace qrfconv {
namespace {

using qrf::kRecordLengthSize;
using qrf::kVideoHeaderSize;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File Open(const std::string& path) { return File(std::fopen(path.c_str(), "rb"), std::fclose); }

bool ReadAt(std::FILE* file, std::int64_t offset, void* into, std::size_t length) {
  return fseeko(file, offset, SEEK_SET) == 0 && std::fread(into, 1, length, file) == length;
}

// libsndfile reads the audio part in place: a window of the first A bytes.
struct AudioWindow {
  std::FILE* file;
  sf_count_t length;
  sf_count_t position = 0;
};

SF_VIRTUAL_IO AudioWindowIo() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* w) { return static_cast<AudioWindow*>(w)->length; };
  io.seek = [](sf_count_t offset, int whence, void* w) {
    auto* window = static_cast<AudioWindow*>(w);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? window->position
                                                 : window->length;
    window->position = std::clamp<sf_count_t>(base + offset, 0, window->length);
    return window->position;
  };
  io.read = [](void* into, sf_count_t count, void* w) -> sf_count_t {
    auto* window = static_cast<AudioWindow*>(w);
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

void InspectAudio(std::FILE* file, QrfInspection& r) {
  std::uint8_t riff[12];
  if (!ReadAt(file, 0, riff, sizeof riff) ||
      std::memcmp(riff + qrf::kRiffTagOffset, "RIFF", 4) != 0 ||
      std::memcmp(riff + qrf::kWaveTagOffset, "WAVE", 4) != 0) {
    r.kind = FileKind::NotQrf;
    return;
  }
  // The RIFF size counts the bytes after its own field.
  r.audioBytes = std::int64_t{qrf::ReadField(riff, qrf::kRiffSizeField)} +
                 std::int64_t(qrf::kRiffSizeField.offset + qrf::kRiffSizeField.size);
  if (r.audioBytes + static_cast<std::int64_t>(kVideoHeaderSize) > r.fileBytes) {
    r.problems.push_back("the audio part's RIFF size runs past the end of the file");
    return;
  }
  AudioWindow window{file, r.audioBytes};
  SF_VIRTUAL_IO io = AudioWindowIo();
  SF_INFO info{};
  SNDFILE* audio = sf_open_virtual(&io, SFM_READ, &info, &window);
  if (!audio) {
    r.problems.push_back(std::string("the audio part does not read as WAV: ") +
                         sf_strerror(nullptr));
    return;
  }
  r.audioFormat = info.format;
  r.sampleRate = info.samplerate;
  r.channels = info.channels;
  r.audioFrames = info.frames;
  sf_close(audio);
  if (info.format != (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM)) {
    r.problems.push_back("the audio part is not IMA ADPCM WAV");
  }
}

bool InspectHeader(std::FILE* file, QrfInspection& r) {
  qrf::VideoHeader h;
  if (!ReadAt(file, r.audioBytes, h.data(), h.size())) {
    r.problems.push_back("the video header is cut short");
    return false;
  }
  if (std::memcmp(h.data(), qrf::kVideoMagic, qrf::kVideoMagicSize) != 0) {
    r.problems.push_back(std::string("the video header does not start with ") + qrf::kVideoMagic);
    return false;
  }
  r.width = static_cast<int>(qrf::ReadField(h.data(), qrf::kWidthField));
  r.height = static_cast<int>(qrf::ReadField(h.data(), qrf::kHeightField));
  r.recordSize = static_cast<int>(qrf::ReadField(h.data(), qrf::kRecordSizeField));
  r.framesPerSecond = static_cast<int>(qrf::ReadField(h.data(), qrf::kFramesPerSecondField));
  r.pictureCount = static_cast<int>(qrf::ReadField(h.data(), qrf::kPictureCountField));
  r.picturesPerRecord = static_cast<int>(qrf::ReadField(h.data(), qrf::kPicturesPerRecordField));

  constexpr qrf::VideoHeader kBlank = qrf::BlankVideoHeader();
  for (std::size_t at = 0; at < kVideoHeaderSize; ++at) {
    if (!qrf::IsVariableVideoByte(at) && h[at] != kBlank[at]) {
      r.problems.push_back("video header byte " + std::to_string(at) + " is wrong");
    }
  }
  if (r.width < 1 || r.height < 1) r.problems.push_back("the picture size is empty");
  if (r.picturesPerRecord < 1) r.problems.push_back("N, pictures per record, is 0");
  if (r.recordSize <= static_cast<int>(kRecordLengthSize)) r.problems.push_back("R is too small");
  if (!r.Sound()) return false;
  if (r.framesPerSecond % r.picturesPerRecord != 0 || r.framesPerSecond == 0) {
    r.problems.push_back("F is not a multiple of N");
  }
  const std::int64_t recordBytes = r.fileBytes - r.audioBytes - std::int64_t{kVideoHeaderSize};
  if (recordBytes % r.recordSize != 0) {
    r.problems.push_back("the records do not fill the file in whole records of R bytes");
  }
  r.recordCount = recordBytes / r.recordSize;
  if (r.pictureCount % r.picturesPerRecord != 0) r.problems.push_back("C is not a multiple of N");
  if (r.pictureCount > r.recordCount * r.picturesPerRecord) {
    r.problems.push_back("C counts more pictures than the records hold");
  }
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Kept free of objects with destructors: a corrupt stream leaves by longjmp.
bool DecodeJpeg(const std::uint8_t* data, std::size_t length, RecordPicture* picture) {
  jpeg_decompress_struct decoder;
  JpegError error;
  decoder.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
  };
  error.manager.output_message = [](j_common_ptr) {};
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&decoder);
    return false;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, data, static_cast<unsigned long>(length));
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decoder);
  picture->width = static_cast<int>(decoder.output_width);
  picture->height = static_cast<int>(decoder.output_height);
  picture->rgb.resize(std::size_t(picture->width) * picture->height * 3);
  while (decoder.output_scanline < decoder.output_height) {
    JSAMPROW row = &picture->rgb[std::size_t(decoder.output_scanline) * picture->width * 3];
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return true;
}

int PaddedHeight(int height) { return (height + 15) / 16 * 16; }

// Reads record `index` into `record`; the problem, when there is one.
std::optional<std::string> ReadRecord(std::FILE* file, const QrfInspection& r, std::int64_t index,
                                      std::vector<std::uint8_t>& record, RecordPicture* picture) {
  record.resize(static_cast<std::size_t>(r.recordSize));
  const std::int64_t offset = r.audioBytes + std::int64_t{kVideoHeaderSize} + index * r.recordSize;
  if (!ReadAt(file, offset, record.data(), record.size())) return "cannot be read";
  const std::uint32_t length = qrf::LoadLittleEndian(record.data(), kRecordLengthSize);
  if (length > record.size() - kRecordLengthSize) return "has a length field beyond R - 3";
  if (!DecodeJpeg(record.data() + kRecordLengthSize, length, picture)) return "holds no whole JPEG";
  if (picture->width != r.width ||
      picture->height != r.picturesPerRecord * PaddedHeight(r.height)) {
    return "holds a " + std::to_string(picture->width) + "x" + std::to_string(picture->height) +
           " picture instead of W x N*H16";
  }
  return std::nullopt;
}

}  // namespace

double QrfInspection::AudioSeconds() const {
  return sampleRate > 0 ? static_cast<double>(audioFrames) / sampleRate : 0.0;
}

double QrfInspection::PictureSeconds() const {
  return framesPerSecond > 0 ? static_cast<double>(pictureCount) / framesPerSecond : 0.0;
}

QrfInspection InspectQrf(const std::string& path) {
  QrfInspection r;
  const File file = Open(path);
  if (!file) {
    r.kind = errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unreadable;
    return r;
  }
  if (fseeko(file.get(), 0, SEEK_END) != 0) {
    r.kind = FileKind::Unreadable;
    return r;
  }
  r.fileBytes = ftello(file.get());
  InspectAudio(file.get(), r);
  if (!r.Sound() || !InspectHeader(file.get(), r)) return r;

  std::vector<std::uint8_t> record;
  RecordPicture picture;
  for (std::int64_t k = 0; k < r.recordCount; ++k) {
    if (const auto problem = ReadRecord(file.get(), r, k, record, &picture)) {
      r.problems.push_back("record " + std::to_string(k) + " " + *problem);
    }
  }
  return r;
}

std::optional<RecordPicture> ReadRecordPicture(const std::string& path,
                                               const QrfInspection& inspection,
                                               std::int64_t record) {
  const File file = Open(path);
  if (!file || record < 0 || record >= inspection.recordCount) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  RecordPicture picture;
  if (ReadRecord(file.get(), inspection, record, bytes, &picture)) return std::nullopt;
  return picture;
}

std::string DescribeInspection(const std::string& path, const QrfInspection& r) {
  std::ostringstream out;
  out << path << "\n";
  switch (r.kind) {
    case FileKind::Missing:
      return out.str() + "  not found\n";
    case FileKind::Unreadable:
      return out.str() + "  cannot be read\n";
    case FileKind::NotQrf:
      return out.str() + "  not a QRF file\n";
    case FileKind::Qrf:
      break;
  }
  if (r.audioBytes > 0) {
    out << "  audio: " << r.audioBytes << " bytes, "
        << (r.audioFormat == (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) ? "IMA ADPCM WAV" : "other WAV")
        << ", " << r.sampleRate << " Hz, " << r.channels
        << (r.channels == 1 ? " channel, " : " channels, ") << r.audioFrames << " frames ("
        << r.AudioSeconds() << " s)\n";
  }
  if (r.picturesPerRecord > 0) {
    out << "  video: W " << r.width << ", H " << r.height << ", R " << r.recordSize << ", F "
        << r.framesPerSecond << ", C " << r.pictureCount << ", N " << r.picturesPerRecord << "\n"
        << "  records: " << r.recordCount << ", pictures " << r.PictureSeconds() << " s\n";
  }
  for (const std::string& problem : r.problems) out << "  problem: " << problem << "\n";
  out << "  " << (r.Sound() ? "OK" : "DAMAGED") << "\n";
  return out.str();
}

}  // namespace qrfconv
