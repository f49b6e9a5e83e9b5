#include "qrfconv.h"

#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "conversion_settings.h"
#include "file_converter.h"
#include "options/job_params.h"
#include "options/output_folder.h"
#include "options/transcoding_options.h"
#include "options/version.h"
#include "platform/host_message_queue.h"
#include "progress_line.h"
#include "qrf/qrf.h"
#include "qrf_export.h"
#include "qrf_inspection.h"
#include "qrf_video_export.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = R"(Usage: qrfconv [OPTIONS] FILE...
       qrfconv --inspect FILE.QRF...
       qrfconv --export DIR FILE.QRF
       qrfconv --export-video OUT.mkv FILE.QRF

Converts each video FILE, one after another, into OUTDIR/NAME.QRF, where NAME
is the file's name without its last extension. Without options it converts
the way the program qrf_transcode does with its config.ini as it starts: the
"Default Resolution" size, the "Default Predefine" profile's rates and
channels, the whole picture fitted, no rotation. Options override one value
each; every value is checked before the first file is touched.

Picture:
  --size WxH            largest output picture, e.g. 160x120 (height at most
                        640 unless --optimizer); the profile's graphic rate is
                        the one of the listed size closest in area
  --fit whole|screen    whole: fit the whole picture (default); screen: fill
                        the size and cut the picture to it
  --rotate 0|left|180|right
  --mirror none|lr|tb   mirror left-right or flip top-bottom
  --fps N               pictures per second, 1 to 255
  --rate KB/s           picture data per second, 1 to 16383
  --accuracy PERCENT    how full a record's JPEG must be, 0 to 100
  --optimizer           one record per second
Sound:
  --sample-rate HZ      8000, 11025, 22050 or 44100
  --mono, --stereo      most channels (never more than the source has)
Range:
  --start TIME          H:MM:SS or whole seconds (default: the beginning)
  --end TIME            H:MM:SS or whole seconds (default: the end)
Settings:
  --profile NAME        a profile of config.ini, by its name in any case (the
                        profiles are listed at the end)
  --config FILE         read this config.ini instead of the program's
  -o DIR                output folder (default: the current folder)
Other:
  -q, --quiet           no progress line; only failed files are reported
  --inspect             check QRF files instead of converting: print the
                        header fields, the audio format, record count and
                        durations, and decode every record's JPEG
  --export DIR          write the pictures of FILE.QRF that a player plays
                        as DIR/000001.png, DIR/000002.png, ... (numbered from
                        1 in playing order, six digits or more) and its sound
                        as DIR/sound.wav (16-bit PCM). DIR is made if missing;
                        one that already holds sound.wav or numbered PNG
                        files is refused. On any failure or Ctrl-C nothing
                        of the export is left
  --export-video OUT.mkv
                        write FILE.QRF as a Matroska video that any player
                        opens: the same pictures, lossless (FFV1), at the
                        file's frame rate, with its sound as 16-bit PCM. An
                        existing OUT.mkv is refused; on any failure or Ctrl-C
                        nothing is left
  -h, --help            this text
  --version             the version

Each file ends with one line: destination, size in KB and the outcome in the
program's status words ("Finish" or the failure text). A run never replaces a
file it wrote itself: a later FILE of the same NAME becomes NAME (2).QRF, then
NAME (3).QRF, and so on. Ctrl-C stops the running file; nothing of it is left
behind.

Exit status: 0 every file converted (or inspected sound, or exported), 1 some
file failed, 2 a usage error, 130 stopped by Ctrl-C.
)";

int Inspect(const std::vector<std::string>& files, const Console& console) {
  int status = kExitConverted;
  for (const std::string& file : files) {
    const QrfInspection inspection = InspectQrf(file);
    std::fputs(DescribeInspection(file, inspection).c_str(), console.out);
    if (!inspection.Sound()) status = kExitSomeFailed;
  }
  return status;
}

int Export(const CommandLine& line, const Console& console, const std::atomic<bool>& interrupt) {
  const std::string& file = line.files.front();
  const bool video = line.action == Action::ExportVideo;
  const ExportOutcome outcome = video ? ExportVideo(file, line.exportVideo, interrupt)
                                      : ExportQrf(file, line.exportFolder, interrupt);
  if (outcome.stopped) return kExitInterrupted;
  if (outcome.error) {
    std::fprintf(console.err, "qrfconv: %s: %s\n", file.c_str(), outcome.error->c_str());
    return kExitSomeFailed;
  }
  if (!line.quiet) {
    std::fprintf(console.out, "%s  %lld pictures, %s\n",
                 (video ? line.exportVideo : line.exportFolder).c_str(),
                 static_cast<long long>(outcome.pictures), video ? "sound" : kExportSoundName);
  }
  return kExitConverted;
}

std::string SizeText(const std::string& path) {
  std::error_code error;
  const auto bytes = fs::file_size(path, error);
  return error ? "-" : std::to_string(bytes / 1024) + " KB";
}

// A destination that is the source itself would be deleted before it is read.
bool IsSameFile(const std::string& source, const std::string& destination) {
  std::error_code error;
  return fs::equivalent(source, destination, error);
}

// Found before the first file: otherwise each file is converted in full
// before its destination fails.
std::optional<std::string> CheckOutputFolder(const std::string& folder) {
  if (std::string fault = options::OutputFolderFault(folder); !fault.empty()) return fault;
  return std::nullopt;
}

int ConvertAll(const CommandLine& line, const ConversionSettings& settings, const Console& console,
               const std::atomic<bool>& interrupt) {
  platform::HostMessageQueue host;
  ProgressLine progress(console.err, console.terminal && !line.quiet);
  int status = kExitConverted;
  options::BatchDestinations written;
  for (const std::string& source : line.files) {
    if (interrupt.load()) break;
    const std::string destination =
        written.Unwritten(options::DestinationFor(source, line.outputFolder));
    FileOutcome outcome;
    if (IsSameFile(source, destination)) {
      outcome = {FileResult::Failed, "Not converted: the destination is the source itself"};
    } else {
      progress.Start(destination);
      outcome = ConvertFile(
          host, source, destination, settings, [&](int percent) { progress.Update(percent); },
          interrupt);
      progress.Clear();
    }
    if (outcome.result == FileResult::Converted) {
      written.Written(destination);
    } else {
      status = kExitSomeFailed;
    }
    if (!line.quiet || outcome.result != FileResult::Converted) {
      std::fprintf(console.out, "%s  %s  %s\n", destination.c_str(), SizeText(destination).c_str(),
                   outcome.status.c_str());
      std::fflush(console.out);
    }
  }
  CloseTranscoder();
  return interrupt.load() ? kExitInterrupted : status;
}

}  // namespace

int RunQrfconv(const std::vector<std::string>& args, const Console& console,
               const std::atomic<bool>& interrupt) {
  CommandLine line;
  if (const auto error = ParseCommandLine(args, &line)) {
    std::fprintf(console.err, "qrfconv: %s\n", error->c_str());
    return kExitUsage;
  }
  switch (line.action) {
    case Action::Help: {
      const std::string configPath = ChooseConfigPath(line);
      std::fprintf(console.out, "%s\nProfiles of %s: %s\n", kUsage, configPath.c_str(),
                   ProfileList(options::ReadProfileNames(configPath)).c_str());
      return kExitConverted;
    }
    case Action::Version:
      std::fprintf(console.out, "qrfconv %s\n", QRF_TRANSCODE_VERSION);
      return kExitConverted;
    case Action::Inspect:
      return Inspect(line.files, console);
    case Action::Export:
    case Action::ExportVideo:
      return Export(line, console, interrupt);
    case Action::Convert:
      break;
  }
  ConversionSettings settings;
  std::optional<std::string> error = CheckOutputFolder(line.outputFolder);
  if (!error) error = ResolveSettings(line, ChooseConfigPath(line), &settings);
  if (error) {
    std::fprintf(console.err, "qrfconv: %s\n", error->c_str());
    return kExitUsage;
  }
  return ConvertAll(line, settings, console, interrupt);
}

}  // namespace qrfconv
