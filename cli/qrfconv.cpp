/*
 * Runs the command line program from its arguments to its exit status. RunQrfconv parses the
 * arguments, then prints help or the version, inspects, exports or converts. Before a conversion
 * it checks the output folder and resolves the settings, so that a usage error costs no work, and
 * then picks ConvertInParallel for several jobs or ConvertInTurn for this process. A process
 * started by -j comes through the same code and is told apart by line.jobDestination. The
 * interrupt flag is read here, not set, and is handed on to the exports and conversions.
 */
#include "qrfconv.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "conversion_settings.h"
#include "file_converter.h"
#include "options/job_params.h"
#include "options/output_folder.h"
#include "options/transcoding_options.h"
#include "options/version.h"
#include "parallel_jobs.h"
#include "platform/host_message_queue.h"
#include "progress_line.h"
#include "qrf/qrf.h"
#include "qrf_export.h"
#include "qrf_inspection.h"
#include "qrf_video_export.h"
#include "sound_track_choice.h"

namespace qrfconv {
namespace {

namespace fs = std::filesystem;

// Help prints this with the profile names behind it, which is what the text means by the list at
// the end. The naming rule, the quiet rule and the exit statuses described here are carried out by
// the code below, so text and code have to change together.
constexpr const char* kUsage = R"(Usage: qrfconv [OPTIONS] FILE...
       qrfconv --inspect FILE.QRF...
       qrfconv --export DIR FILE.QRF
       qrfconv --export-video OUT.mkv FILE.QRF

Converts each video FILE, one after another (or up to N at a time with -j N),
into OUTDIR/NAME.QRF, where NAME is the file's name without its last
extension. Without options it converts the way the program qrf_transcode does
with its config.ini as it starts: the "Default Resolution" size, the
"Default Predefine" profile's rates and channels, the whole picture fitted, no
rotation. Options override one value each; every value is checked before the
first file is touched.

Picture:
  --size WxH            largest output picture, e.g. 160x120 (height at most
                        640 unless --optimizer); the profile's graphic rate is
                        the one of the listed size closest in area
  --fit whole|screen    whole: fit the whole picture (default); screen: fill
                        the size and cut the picture to it
  --rotate 0|left|180|right
  --mirror none|lr|tb   mirror left-right or flip top-bottom
  --crop auto|none|L:T:R:B
                        cut the picture before it is fitted: auto finds the
                        black bars of letterboxed and pillarboxed sources
                        (default, as config.ini's "Auto Crop"); none keeps
                        the whole picture; L:T:R:B cuts that many pixels
                        off the left, top, right and bottom as the picture
                        is shown
  --fps N               pictures per second, 1 to 255
  --rate KB/s           picture data per second, 1 to 16383
  --accuracy PERCENT    how full a record's JPEG must be before the search
                        tries higher qualities, 0 to 100 (each record keeps
                        the highest quality that fits)
  --optimizer           one record per second
  --exact-decode        decode every picture in full, without the shortcuts
                        that leave out detail the scaling drops
Sound:
  --sample-rate HZ      8000, 11025, 22050 or 44100
  --mono, --stereo      most channels (never more than the source has)
  --silent-sound        convert a video without sound with silence instead of
                        failing it
  --audio-track N|LANG  the sound track to convert: the Nth of the file, counted
                        from 1 in stream order, or the first tagged with the
                        language LANG (ISO 639, e.g. eng, deu, fr); a file
                        without such a track fails, and nothing of it is
                        written (default: the file's default track)
  --level-loudness      one gain for the whole sound towards -16 LUFS
                        integrated, its true peak kept at most -1 dBTP, so
                        quiet films are heard on a small speaker
Range:
  --start TIME          H:MM:SS[.s] or seconds[.s] (default: the beginning)
  --end TIME            H:MM:SS[.s] or seconds[.s] (default: the end)
Settings:
  --profile NAME        a profile of config.ini, by its name in any case (the
                        profiles are listed at the end)
  --config FILE         read this config.ini instead of the program's
  -o DIR                output folder (default: the current folder)
Other:
  -q, --quiet           no progress line; only failed files are reported
  -j, --jobs N          convert up to N files at the same time, each in a
                        process of its own, 1 to 64 (default 1); one
                        progress line for all of them, the result lines in
                        the order of the files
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
program's status words ("Finish" or the failure text). When a few records of
static or noise fitted their room only blurred, "Finish" says how many; more
than one record in twenty fails the file, as too low a rate for it. A run
never replaces a file it wrote itself: a later FILE of the same NAME becomes
NAME (2).QRF, then
NAME (3).QRF, and so on; with -j above 1 the names are settled before the
first file starts, so a name is taken even when its file fails. Ctrl-C stops
the running files; nothing of them is left behind.

Exit status: 0 every file converted (or inspected sound, or exported), 1 some
file failed, 2 a usage error, 130 stopped by Ctrl-C.
)";

// One damaged file turns the status to kExitSomeFailed for the whole run, but the files after it
// are still inspected and printed.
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
  // Needs at least one name in line.files, since front() of an empty vector is undefined; further
  // names are not looked at.
  const std::string& file = line.files.front();
  const bool video = line.action == Action::ExportVideo;
  const ExportOutcome outcome = video ? ExportVideo(file, line.exportVideo, interrupt)
                                      : ExportQrf(file, line.exportFolder, interrupt);
  // An interrupted export sets both stopped and error; tested the other way round, Ctrl-C would
  // end with kExitSomeFailed and a message.
  if (outcome.stopped) return kExitInterrupted;
  if (outcome.error) {
    std::fprintf(console.err, "qrfconv: %s: %s\n", file.c_str(), outcome.error->c_str());
    return kExitSomeFailed;
  }
  if (!line.quiet) {
    // With 240 pictures exported to the folder out, this prints "out  240 pictures, sound.wav".
    // The cast matches the format wherever std::int64_t is not long long.
    std::fprintf(console.out, "%s  %lld pictures, %s\n",
                 (video ? line.exportVideo : line.exportFolder).c_str(),
                 static_cast<long long>(outcome.pictures), video ? "sound" : kExportSoundName);
  }
  return kExitConverted;
}

// A destination that is the source itself would be deleted before it is read.
bool IsSameFile(const std::string& source, const std::string& destination) {
  std::error_code error;
  // Compares the files themselves, not their names, so a link or another spelling of the path is
  // recognised. A destination that does not exist yet is no match; the form with an error code
  // then returns false instead of throwing.
  return fs::equivalent(source, destination, error);
}

// Found before the first file: otherwise each file is converted in full
// before its destination fails.
std::optional<std::string> CheckOutputFolder(const std::string& folder) {
  // An empty text means no fault; here that becomes nothing, the form the caller tests.
  if (std::string fault = options::OutputFolderFault(folder); !fault.empty()) return fault;
  return std::nullopt;
}

// One file after another in this process; or the one file of a process
// that a run with -j started.
int ConvertInTurn(const CommandLine& line, const ConversionSettings& settings,
                  const Console& console, const std::atomic<bool>& interrupt) {
  platform::HostMessageQueue host;
  // True in a process that -j started: its destination is fixed already, its progress goes to the
  // parent as percentages, and it draws no line of its own.
  const bool forParent = !line.jobDestination.empty();
  ProgressLine progress(console.err, console.terminal && !line.quiet && !forParent);
  const ProgressHandler showProgress = [&](int percent) {
    if (forParent) {
      ReportProgress(console.err, percent);
    } else {
      progress.Update(percent);
    }
  };
  int status = kExitConverted;
  options::BatchDestinations written;
  for (const std::string& source : line.files) {
    // Only keeps further files from starting; one already running sees the flag through
    // ConvertFile, and CloseTranscoder after the loop is still called.
    if (interrupt.load()) break;
    const std::string destination =
        forParent ? line.jobDestination
                  : written.Unwritten(options::DestinationFor(source, line.outputFolder));
    // A copy for each file, because the track number found for one file must not carry over to the
    // next.
    ConversionSettings fileSettings = settings;
    std::string refusal;
    if (IsSameFile(source, destination)) {
      refusal = "Not converted: the destination is the source itself";
    } else if (line.overrides.audioTrack) {
      const SoundTrackChoice track = ChooseSoundTrack(source, *line.overrides.audioTrack);
      fileSettings.params.audioTrack = track.number;
      // An empty refusal means the track was found; otherwise the number goes unused, as the file
      // is not converted.
      refusal = track.refusal;
    }
    FileOutcome outcome;
    if (!refusal.empty()) {
      // A refused file never reaches ConvertFile, but it still gets a result line and counts as
      // failed.
      outcome = {FileResult::Failed, refusal};
    } else {
      progress.Start(destination);
      outcome = ConvertFile(host, source, destination, fileSettings, showProgress, interrupt);
      // Wipes the progress line before the result line is printed, so that the two do not share a
      // row of the terminal.
      progress.Clear();
    }
    if (outcome.result == FileResult::Converted) {
      // Only a converted file claims its name. With a/clip.mp4 and b/clip.avi, the second becomes
      // clip (2).QRF if the first converted, and clip.QRF if it failed.
      written.Written(destination);
    } else {
      // A failed file does not end the run. An interrupted one may land here too, but the return
      // below puts kExitInterrupted first.
      status = kExitSomeFailed;
    }
    if (!line.quiet || outcome.result != FileResult::Converted) {
      std::fputs(ResultLine(destination, outcome.status).c_str(), console.out);
      // Flushed at once, so a reader behind a pipe gets each result when its file ends.
      std::fflush(console.out);
    }
  }
  // Called once after the last file, not per file, and also when the loop was left early.
  CloseTranscoder();
  // The flag wins over status, even if the files done so far all converted.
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
      // Chosen from the command line as for a conversion, so the help lists the profiles of the
      // config file that the same options would convert with.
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
  // The parent of a -j process checked the folder; should it go while the
  // run goes on, the file fails naming it, as in a run of one process.
  std::optional<std::string> error;
  if (line.jobDestination.empty()) error = CheckOutputFolder(line.outputFolder);
  // Skipped when the folder is at fault. ConvertInParallel is not given the result, but resolving
  // it here still finds a bad value before any process starts.
  if (!error) error = ResolveSettings(line, ChooseConfigPath(line), &settings);
  if (error) {
    std::fprintf(console.err, "qrfconv: %s\n", error->c_str());
    return kExitUsage;
  }
  // Said once, before the files; a -j process leaves it to its parent.
  if (const std::string note = options::PlayRateNote(settings.params);
      !note.empty() && !line.quiet && line.jobDestination.empty()) {
    std::fprintf(console.out, "%s\n", note.c_str());
  }
  // Capped at the number of files: -j 8 with 3 files gives 3 jobs. A single file gives 1 and is
  // converted right here, so a process that -j started for its one file starts no others.
  const std::size_t jobs =
      std::min<std::size_t>(static_cast<std::size_t>(line.jobs), line.files.size());
  if (jobs > 1) return ConvertInParallel(line, jobs, console, interrupt);
  return ConvertInTurn(line, settings, console, interrupt);
}

}  // namespace qrfconv
