/*
 * Exports a QRF file as one WAV file and numbered PNG files, or leaves nothing. ExportQrf refuses
 * a damaged file or an occupied folder before it creates anything, then makes the folder and a
 * staging folder inside it. WriteAll fills the staging folder and collects the names, and MoveIn
 * renames these into place only when everything has been written. The staging folder is removed in
 * either case, and folders made for this run go again after an error.
 */
#include "qrf_export.h"

#include <png.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <system_error>
#include <vector>

#include "reader/qrf_reader.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;

constexpr int kMinimumDigits = 6;
constexpr std::int64_t kSoundPieceFrames = 4096;

bool IsExportName(const std::string& name) {
  // The whole name must match, so 12.png counts as an earlier export while cover.png and a1.png do
  // not.
  static const std::regex pictureName("[0-9]+\\.png");
  return name == kExportSoundName || std::regex_match(name, pictureName);
}

std::optional<std::string> CheckFolder(const fs::path& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // A missing folder is acceptable here, since MakeFolder creates it next.
  if (!fs::exists(status)) return std::nullopt;
  if (!fs::is_directory(status)) return folder.string() + " is not a folder";
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (IsExportName(it->path().filename().string())) {
      return folder.string() + " already holds an export (" + it->path().filename().string() +
             "); choose another folder or empty it";
    }
  }
  if (error) return folder.string() + ": " + error.message();
  return std::nullopt;
}

// The outermost folder of `folder` that does not exist yet, made with all
// below it; empty when `folder` exists. An export that fails removes it.
std::optional<fs::path> MakeFolder(const fs::path& folder, std::string* fault) {
  std::error_code error;
  fs::path made;
  // Walks up from the absolute path: for /data/a/b with only /data present, made becomes
  // /data/a/b, then /data/a, and the loop ends at /data.
  for (fs::path at = fs::absolute(folder, error); !at.empty() && !fs::exists(at, error);
       at = at.parent_path()) {
    made = at;
    if (at == at.parent_path()) break;
  }
  fs::create_directories(folder, error);
  if (error) {
    *fault = "cannot make " + folder.string() + ": " + error.message();
    // create_directories may have made some of the levels before it failed.
    if (!made.empty()) fs::remove_all(made, error);
    return std::nullopt;
  }
  return made;
}

std::optional<std::string> WritePng(const qrf::RgbImage& picture, const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed without padding. The call returns 0 on
  // failure and leaves its text in image.
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr)) {
    return "cannot write " + path.filename().string() + ": " + image.message;
  }
  return std::nullopt;
}

std::optional<std::string> WriteSound(qrf::QrfSound& sound, const fs::path& path) {
  SF_INFO info{};
  info.samplerate = sound.sampleRate();
  info.channels = sound.channels();
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* wav = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!wav) return std::string("cannot write ") + kExportSoundName + ": " + sf_strerror(nullptr);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kSoundPieceFrames) * info.channels);
  std::int64_t written = 0;
  bool endsEarly = false;
  bool writeFailed = false;
  while (!endsEarly && !writeFailed && written < sound.frames()) {
    // Counts are in sample frames, one value per channel: 10000 frames are asked for as 4096, 4096
    // and 1808. A read of nothing before the last frame ends the loop as an error.
    const std::int64_t got =
        sound.Read(samples.data(), std::min(kSoundPieceFrames, sound.frames() - written));
    endsEarly = got <= 0;
    writeFailed = !endsEarly && sf_writef_short(wav, samples.data(), got) != got;
    if (!endsEarly) written += got;
  }
  // sf_close stands first in the expression so that the file is closed even after a failed write;
  // a failure to close counts as a failed write.
  writeFailed = sf_close(wav) != 0 || writeFailed;
  if (writeFailed) return std::string("cannot write ") + kExportSoundName;
  if (endsEarly) return std::string("the audio part ends before its last frame");
  return std::nullopt;
}

// Writes everything into `staging`; the names it wrote, in order.
std::optional<std::string> WriteAll(qrf::QrfReader& reader, const fs::path& staging,
                                    const std::atomic<bool>& interrupt,
                                    std::vector<std::string>* names, bool* stopped) {
  std::string fault;
  const std::unique_ptr<qrf::QrfSound> sound = reader.OpenSound(&fault);
  if (!sound) return fault;
  // The sound is the first entry; ExportQrf counts the pictures as the size of names less this
  // one.
  names->push_back(kExportSoundName);
  if (auto problem = WriteSound(*sound, staging / kExportSoundName)) return problem;

  const std::int64_t count = reader.layout().pictureCount;
  for (std::int64_t number = 1; number <= count; ++number) {
    if (interrupt.load()) {
      *stopped = true;
      // The text keeps ExportQrf from moving anything in; stopped is what tells an interrupt from
      // a fault.
      return std::string("stopped");
    }
    // File names count from 1, the reader's pictures from 0.
    const qrf::RgbImage* picture = reader.Picture(number - 1, &fault);
    if (!picture) return fault;
    names->push_back(ExportPictureName(number, count));
    if (auto problem = WritePng(*picture, staging / names->back())) return problem;
  }
  return std::nullopt;
}

// Moves the staged files into `folder`; on a failure puts back those moved.
std::optional<std::string> MoveIn(const fs::path& staging, const fs::path& folder,
                                  const std::vector<std::string>& names) {
  std::error_code error;
  for (std::size_t i = 0; i < names.size(); ++i) {
    fs::rename(staging / names[i], folder / names[i], error);
    if (error) {
      for (std::size_t j = 0; j < i; ++j) fs::remove(folder / names[j], error);
      return "cannot move " + names[i] + " into " + folder.string() + ": " + error.message();
    }
  }
  return std::nullopt;
}

}  // namespace

std::string ExportPictureName(std::int64_t number, std::int64_t count) {
  // The larger number sets the width: picture 42 of 1200 becomes 000042.png, and of 1234567 it
  // becomes 0000042.png.
  const std::size_t digits =
      std::max<std::size_t>(kMinimumDigits, std::to_string(std::max(count, number)).size());
  std::string name = std::to_string(number);
  return std::string(digits - std::min(digits, name.size()), '0') + name + ".png";
}

ExportOutcome ExportQrf(const std::string& qrfPath, const std::string& folderText,
                        const std::atomic<bool>& interrupt) {
  ExportOutcome outcome;
  qrf::QrfReader reader(qrfPath);
  if (!reader.Sound()) {
    outcome.error = reader.Fault();
    return outcome;
  }
  const fs::path folder(folderText);
  if ((outcome.error = CheckFolder(folder))) return outcome;
  std::string fault;
  const std::optional<fs::path> made = MakeFolder(folder, &fault);
  if (!made) {
    outcome.error = fault;
    return outcome;
  }
  std::string stagingText = (folder / ".qrfconv-export-XXXXXX").string();
  std::error_code error;
  // mkdtemp replaces the X's in the buffer with the name it made. Staging inside the target folder
  // lets MoveIn rename the files instead of copying them.
  if (!mkdtemp(stagingText.data())) {
    outcome.error = "cannot write into " + folder.string();
  } else {
    const fs::path staging(stagingText);
    std::vector<std::string> names;
    outcome.error = WriteAll(reader, staging, interrupt, &names, &outcome.stopped);
    if (!outcome.error) outcome.error = MoveIn(staging, folder, names);
    if (!outcome.error) outcome.pictures = static_cast<std::int64_t>(names.size()) - 1;
    fs::remove_all(staging, error);
  }
  // An empty path means the folder existed before this run, and then it stays.
  if (outcome.error && !made->empty()) fs::remove_all(*made, error);
  return outcome;
}

}  // namespace qrfconv
