#include "job/transcoder.h"

#include <unistd.h>

#include "capture/sample_capture.h"
#include "job/library_state.h"
#include "platform/text.h"

namespace qrf {
namespace {

GraphOpener& Opener() {
  static GraphOpener opener;
  return opener;
}

std::unique_ptr<DecodingGraph> OpenGraph(const std::string& path, bool conversion,
                                         ResultCode* status) {
  if (Opener()) return Opener()(path, conversion, status);
  return RenderSourceFile(path, conversion, status);
}

}  // namespace

void SetGraphOpenerForTesting(GraphOpener opener) { Opener() = std::move(opener); }

Transcoder::Transcoder(const std::u16string& sourcePath, const std::u16string& destination)
    : destinationPath(destination) {
  if (g_runState.load() != Idle) return;
  const bool conversion = !destinationPath.empty();
  // A conversion never appends to or reuses an older output.
  if (conversion) ::unlink(platform::Utf16ToUtf8(destinationPath).c_str());

  graph = OpenGraph(platform::Utf16ToUtf8(sourcePath), conversion, &buildStatus);
  if (!graph) {
    if (!Failed(buildStatus)) buildStatus = kCannotRender;
    return;
  }
  // Still reported once the pictures are ready: the host decides whether a
  // job converts them with silence.
  const ResultCode soundless = SoundMissing(buildStatus) ? buildStatus : kOk;
  auto store = [this](ResultCode hr) {
    buildStatus = hr;
    return !Failed(hr);
  };
  if (!conversion) {
    graph->SetCallback(Grabber::Video, &PreviewCapture);
    const PictureFormat format = graph->VideoFormat();
    PreviewCapture.frameWidth = format.width;
    PreviewCapture.frameHeight = format.height;
  }
  graph->SetPositions(0, 0);
  // A conversion's job runs the graph over its own range: a run now would
  // decode pictures nobody takes and cut the container's read short, to be
  // reopened before the job's run.
  if (conversion) return;
  if (store(graph->Run()) && Failed(soundless)) buildStatus = soundless;
}

Transcoder::~Transcoder() {
  if (graph) graph->Stop();
  // The kept picture is made by the graph's conversion, which goes with it;
  // stopped, the graph delivers no other.
  PreviewCapture.Forget();
}

}  // namespace qrf
