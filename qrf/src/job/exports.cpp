// The five exports and job control. Every export runs on the host's thread
// and catches everything: no exception crosses the library boundary.
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

#include "capture/sample_capture.h"
#include "core/host_messages.h"
#include "job/conversion_job.h"
#include "job/library_state.h"
#include "job/transcoder.h"
#include "pictures/image_geometry.h"
#include "pictures/image_library.h"
#include "platform/host_dc.h"
#include "qrf/qrf.h"

namespace qrf {

std::unique_ptr<Transcoder> g_transcoder;

namespace {

// A preview seek waits this long for the picture at the new position.
constexpr std::int32_t kPreviewPictureTimeoutMs = 2000;

std::thread g_worker;

std::function<void()>& JobBodyOverride() {
  static std::function<void()> body;
  return body;
}

void JoinFinishedWorker() {
  if (g_worker.joinable()) g_worker.join();
}

// Stops any job and waits; the worker has stored Idle by then and only
// returns, so joining it is immediate.
void StopJob() {
  StopAndWait();
  JoinFinishedWorker();
}

void ReleaseHandedOverDC() {
  if (g_params.hostDC != 0 && g_params.hostWindow != 0) {
    platform::ReleaseHostDC(g_params.hostWindow, g_params.hostDC);
    g_params.hostDC = 0;
    g_params.hostWindow = 0;
  }
}

void CloseSource() {
  g_transcoder.reset();
  ShutImageLibrary();
}

void WorkerMain() {
  try {
    RunJobBody();
  } catch (...) {
    // Nothing may escape the worker; the job's messages are the loop's own.
  }
  g_runState.store(Idle);
  g_runState.notify_all();
}

std::u16string FromHost(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

// Unloading the library closes the transcoder. On dlclose a destructor
// function runs before any object of the library is destroyed, so a job or
// a decoding thread still running never meets one that is gone (its JPEG
// buffer, say). At process exit destructor functions run last, so this
// object, destroyed before g_transcoder and g_worker, closes it there.
[[gnu::destructor]] void CloseOnUnload() { CloseTranscoder(); }
struct LibraryLifetime {
  ~LibraryLifetime() { CloseTranscoder(); }
} g_libraryLifetime;

}  // namespace

void SetJobBodyForTesting(std::function<void()> body) { JobBodyOverride() = std::move(body); }

void RunJobBody() {
  if (JobBodyOverride()) {
    JobBodyOverride()();
  } else {
    RunConversionJob();
  }
}

}  // namespace qrf

using namespace qrf;

extern "C" QRF_API int32_t NewTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                                         const char16_t* destinationPath, int64_t* duration) {
  try {
    StopJob();
    ReleaseHandedOverDC();
    g_params.hostWindow = hostWindow;
    CloseSource();
    InitImageLibrary();
    g_transcoder = std::make_unique<Transcoder>(FromHost(sourcePath), FromHost(destinationPath));

    const std::int64_t length =
        g_transcoder->graph ? g_transcoder->graph->Duration().value_or(0) : 0;
    if (duration) *duration = length;
    if (Failed(g_transcoder->buildStatus)) return g_transcoder->buildStatus;
    return length == 0 ? kFail : kOk;
  } catch (...) {
    return kFail;
  }
}

extern "C" QRF_API int32_t CloseTranscoder(void) {
  try {
    StopJob();
    ReleaseHandedOverDC();
    CloseSource();
  } catch (...) {
  }
  return 1;
}

extern "C" QRF_API int32_t Transcode(const TranscodeParams* params) {
  try {
    if (!params || !g_transcoder || g_runState.load() != Idle) return 0;
    JoinFinishedWorker();
    // A second job on the same source hands over a context of its own; the
    // one it replaces would otherwise never be released.
    if (g_params.hostDC != params->hostDC) ReleaseHandedOverDC();
    std::memcpy(&g_params, params, sizeof g_params);
    std::int32_t expected = Idle;
    if (!g_runState.compare_exchange_strong(expected, Running)) return 0;
    try {
      g_worker = std::thread(WorkerMain);
    } catch (...) {
      g_runState.store(Idle);
      g_runState.notify_all();
      return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" QRF_API int32_t StopTranscode(void) {
  try {
    StopJob();
  } catch (...) {
  }
  return 1;
}

// The bitmap suits every device context, so the host's is not needed.
extern "C" QRF_API QrfBitmap Preview(int64_t position, QrfHostDC /*hostDC*/, int32_t width,
                                     int32_t height, int32_t rotation, int32_t mirror) {
  try {
    if (!g_transcoder || g_runState.load() != Idle) return 0;
    const bool fillBox = (mirror & QRF_PREVIEW_FILL_BOX) != 0;
    const FrameGeometry geometry = PreviewGeometry(
        PreviewCapture.frameWidth, PreviewCapture.frameHeight, width, height, rotation, fillBox);
    const PictureTransform transform{rotation, mirror & ~QRF_PREVIEW_FILL_BOX, nullptr};
    DecodingGraph* graph = g_transcoder->graph.get();
    const std::optional<std::int64_t> length =
        graph ? graph->Duration() : std::optional<std::int64_t>();
    if (length && position <= *length) {
      const ResultCode hr = graph->SetPositions(position, position + 1);
      if (Failed(hr)) {
        PostFailure(g_params.hostWindow, FAIL_RESULT, hr);
      } else {
        // The picture at the new position arrives on a streaming thread; a
        // copy made before it came would show the previous position.
        graph->WaitForPicture(kPreviewPictureTimeoutMs);
      }
    }
    // Made for this box from the last picture, whether the seek brought a
    // new one or not (a position past the end shows the last one again).
    std::lock_guard lock(ImageLock());
    return PreviewTransform(width, height, PreviewCapture.picture.get(), geometry, transform,
                            PreviewCapture.scratch);
  } catch (...) {
    return 0;
  }
}
