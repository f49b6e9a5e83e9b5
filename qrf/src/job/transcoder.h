// The one open source: its graph, how building it went, and where a
// conversion writes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "decoding/decoding_graph.h"

namespace qrf {

struct Transcoder {
  // Builds and starts the graph; the outcome is in buildStatus.
  Transcoder(const std::u16string& sourcePath, const std::u16string& destinationPath);
  ~Transcoder();  // stops the graph
  Transcoder(const Transcoder&) = delete;
  Transcoder& operator=(const Transcoder&) = delete;

  ResultCode buildStatus = kOk;
  std::unique_ptr<DecodingGraph> graph;  // null when rendering failed
  std::u16string destinationPath;        // empty: preview mode
};

extern std::unique_ptr<Transcoder> g_transcoder;

// Tests put a double of the back end here; null restores the real one.
using GraphOpener =
    std::function<std::unique_ptr<DecodingGraph>(const std::string&, bool, ResultCode*)>;
void SetGraphOpenerForTesting(GraphOpener opener);

}  // namespace qrf
