// The one open source: its graph, how building it went, and where a
// conversion writes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "container/container.h"
#include "decoding/decoding_graph.h"
#include "job/conversion_job.h"
#include "qrf/qrf.h"

namespace qrf {

using GraphOpener =
    std::function<std::unique_ptr<DecodingGraph>(const std::string&, bool, ResultCode*)>;

// What a transcoder works with. The exports use the real ones; tests hand
// in doubles: a graph in place of FFmpeg, a job body of their own, lowered
// header limits so that a short clip is "too long".
struct TranscoderBackEnd {
  GraphOpener openGraph = RenderSourceFile;
  std::function<void()> runJob = RunConversionJob;
  FieldLimits fieldLimits;
};

struct Transcoder {
  // Builds and starts the graph; the outcome is in buildStatus.
  Transcoder(const std::u16string& sourcePath, const std::u16string& destinationPath,
             TranscoderBackEnd backEnd = {});
  ~Transcoder();  // stops the graph
  Transcoder(const Transcoder&) = delete;
  Transcoder& operator=(const Transcoder&) = delete;

  // The source's black borders over its whole length, found the first time
  // a preview asks and kept for the next ones.
  PictureBorders PreviewBorders();

  ResultCode buildStatus = kOk;
  std::unique_ptr<DecodingGraph> graph;  // null when rendering failed
  std::u16string destinationPath;        // empty: preview mode
  const TranscoderBackEnd backEnd;

 private:
  std::optional<PictureBorders> previewBorders_;
};

extern std::unique_ptr<Transcoder> g_transcoder;

// NewTranscoder with the given back end.
std::int32_t OpenTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                            const char16_t* destinationPath, std::int64_t* duration,
                            TranscoderBackEnd backEnd);

}  // namespace qrf
