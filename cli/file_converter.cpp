/*
 * Takes one source from opening to its final status words. ConvertFile opens it and hands the
 * answer to ConvertOpenedSource, which checks the source and range, starts the job and then reads
 * host messages until the job's outcome says it has ended. Failures, smoothing and progress are
 * gathered in that outcome, and the result is worked out from it after the loop. The interrupt
 * flag is only read here: once before the start, then on each turn of the loop.
 */
#include "file_converter.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "options/job_outcome.h"
#include "options/job_params.h"
#include "options/output_folder.h"
#include "options/scale_filter.h"
#include "options/status_texts.h"
#include "options/trim_time.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/text.h"
#include "progress_line.h"

namespace qrfconv {
namespace {

// Bounds how long a set interrupt flag can go unseen while no message arrives.
constexpr std::chrono::milliseconds kInterruptPoll{100};

struct Range {
  std::int64_t start = 0;  // 100-ns units
  std::int64_t end = 0;
};

// A start of 15 tenths is 1.5 seconds, or 15,000,000 units of 100 ns. Without a typed start the
// range begins at 0.
Range JobRange(const ConversionSettings& settings, std::int64_t duration) {
  return {settings.startTenths.value_or(0) * options::kUnitsPerTenth,
          options::JobEndTime(settings.endTenths, duration)};
}

// Works on a copy, so the same settings can serve the next file. The device context fetched here
// has to be given back by the caller if the job does not start.
TranscodeParams JobParams(const ConversionSettings& settings, const Range& range,
                          platform::HostWindow window) {
  TranscodeParams p = settings.params;
  p.hostWindow = window;
  p.hostDC = platform::GetHostDC(window);
  p.startTime = range.start;
  p.endTime = range.end;
  p.frameHook = options::SetScaleFilter;
  return p;
}

}  // namespace

std::string ResultLine(const std::string& destination, const std::string& status) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(destination, error);
  // Whole KB, rounded down: 2047 bytes show as 1 KB and 1023 as 0 KB.
  const std::string size = error ? "-" : std::to_string(bytes / 1024) + " KB";
  return destination + "  " + size + "  " + status + "\n";
}

FileOutcome ConvertFile(platform::HostMessageQueue& host, const std::string& source,
                        const std::string& destination, const ConversionSettings& settings,
                        const ProgressHandler& progress, const std::atomic<bool>& interrupt) {
  OpenedSource opened;
  opened.status = NewTranscoder(host.window(), platform::Utf8ToUtf16(source).c_str(),
                                platform::Utf8ToUtf16(destination).c_str(), &opened.duration);
  return ConvertOpenedSource(host, opened, destination, settings, progress, interrupt);
}

FileOutcome ConvertOpenedSource(platform::HostMessageQueue& host, const OpenedSource& source,
                                const std::string& destination, const ConversionSettings& settings,
                                const ProgressHandler& progress,
                                const std::atomic<bool>& interrupt) {
  // The wait comes before the open status is looked at, so a source that failed to open waits too.
  std::this_thread::sleep_for(std::chrono::milliseconds(settings.readyTimeMs));
  if (!options::SourceUsable(source.status, settings.params.silentSound != 0)) {
    return {FileResult::Failed, options::OpenErrorText(source.status, options::Host::Qrfconv)};
  }
  // A job stopped before it begins reports a failure; this one never starts.
  if (interrupt.load()) return {FileResult::Stopped, options::kStatusCancel};

  const Range range = JobRange(settings, source.duration);
  if (std::string empty = options::EmptyRangeText(range.start, range.end, source.duration);
      !empty.empty()) {
    return {FileResult::Failed, std::move(empty)};
  }

  const TranscodeParams params = JobParams(settings, range, host.window());
  if (!Transcode(&params)) {
    // No job took over the context, so it is released here.
    platform::ReleaseHostDC(params.hostWindow, params.hostDC);
    return {FileResult::Failed, options::FailureText(FAIL_RESULT, QRF_E_FAIL)};
  }

  options::JobOutcome outcome(std::filesystem::path(destination).parent_path());
  bool stopped = false;
  for (;;) {
    // The flag `stopped` makes the stop request go out once. The loop then keeps reading, because
    // the job still has messages to post before it ends.
    if (interrupt.load() && !stopped) {
      StopTranscode();
      outcome.StopRequested();
      stopped = true;
    }
    const std::optional<platform::HostMessage> message = host.Wait(kInterruptPoll);
    if (!message) continue;
    if (message->message == WM_TRANSCODE_FAILED) {
      // A failure is only recorded; the loop goes on until OnProgress reports the end.
      outcome.OnFailure(message->wParam, message->lParam);
      continue;
    }
    if (message->message == WM_TRANSCODE_SMOOTHED) {
      outcome.OnSmoothed(message->wParam);
      continue;
    }
    // Other messages are dropped before lParam is taken for a bitmap handle.
    if (message->message != WM_TRANSCODE_PROGRESS) continue;
    if (message->lParam != 0) {
      // The bitmap is deleted before the end test, so one that comes with the last message is
      // released as well.
      platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(message->lParam));
    }
    // The message that ends the job leaves the loop here and never reaches the progress handler.
    if (outcome.OnProgress(message->wParam)) break;
    if (progress) progress(static_cast<int>(message->wParam));
  }
  if (outcome.Current() == options::JobOutcome::State::Failed) {
    return {FileResult::Failed, outcome.FailureText()};
  }
  // A stop that came after the job had finished leaves a whole file.
  std::error_code error;
  // If the check itself fails, exists returns false and the job counts as stopped.
  if (outcome.Current() == options::JobOutcome::State::Cancelled &&
      !std::filesystem::exists(destination, error)) {
    return {FileResult::Stopped, options::kStatusCancel};
  }
  return {FileResult::Converted, options::FinishText(outcome.SmoothedMilliseconds())};
}

}  // namespace qrfconv
