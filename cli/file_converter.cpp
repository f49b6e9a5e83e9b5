#include "file_converter.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "options/scale_filter.h"
#include "options/status_texts.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "platform/text.h"

namespace qrfconv {
namespace {

constexpr std::chrono::milliseconds kInterruptPoll{100};

TranscodeParams JobParams(const ConversionSettings& settings, platform::HostWindow window,
                          std::int64_t duration) {
  TranscodeParams p = settings.params;
  p.hostWindow = window;
  p.hostDC = platform::GetHostDC(window);
  p.startTime = settings.startSeconds.value_or(0) * QRF_UNITS_PER_SECOND;
  p.endTime = settings.endSeconds ? *settings.endSeconds * QRF_UNITS_PER_SECOND : duration;
  p.frameHook = options::SetScaleFilter;
  return p;
}

}  // namespace

FileOutcome ConvertFile(platform::HostMessageQueue& host, const std::string& source,
                        const std::string& destination, const ConversionSettings& settings,
                        const ProgressHandler& progress, const std::atomic<bool>& interrupt) {
  std::int64_t duration = 0;
  const std::int32_t opened = NewTranscoder(host.window(), platform::Utf8ToUtf16(source).c_str(),
                                            platform::Utf8ToUtf16(destination).c_str(), &duration);
  std::this_thread::sleep_for(std::chrono::milliseconds(settings.readyTimeMs));
  if (opened != QRF_S_OK) return {FileResult::Failed, options::OpenErrorText(opened)};
  // A job stopped before it begins reports a failure; this one never starts.
  if (interrupt.load()) return {FileResult::Stopped, options::kStatusCancel};

  const TranscodeParams params = JobParams(settings, host.window(), duration);
  if (!Transcode(&params)) {
    platform::ReleaseHostDC(params.hostWindow, params.hostDC);
    return {FileResult::Failed, options::FailureText(FAIL_RESULT, QRF_E_FAIL)};
  }

  FileOutcome outcome{FileResult::Converted, options::kStatusFinish};
  bool stopped = false;
  for (;;) {
    if (interrupt.load() && !stopped) {
      StopTranscode();
      stopped = true;
    }
    const std::optional<platform::HostMessage> message = host.Wait(kInterruptPoll);
    if (!message) continue;
    if (message->message == WM_TRANSCODE_FAILED) {
      outcome = {FileResult::Failed, options::FailureText(message->wParam, message->lParam)};
      continue;
    }
    if (message->message != WM_TRANSCODE_PROGRESS) continue;
    if (message->lParam != 0) {
      platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(message->lParam));
    }
    if (message->wParam >= 100) break;
    if (progress) progress(static_cast<int>(message->wParam));
  }
  // A stop that came after the job had finished leaves a whole file.
  std::error_code error;
  if (stopped && outcome.result == FileResult::Converted &&
      !std::filesystem::exists(destination, error)) {
    outcome = {FileResult::Stopped, options::kStatusCancel};
  }
  return outcome;
}

}  // namespace qrfconv
