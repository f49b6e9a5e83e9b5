// FFmpeg's filter library, loaded the first time a picture needs it.
// Linked, it would cost every conversion some thirty more libraries to load
// (about 50 ms of CPU and 11 MB of memory per process), for a filter that
// only interlaced pictures taller than a field use.
#pragma once

#include <cstdint>  // FFmpeg's headers want UINT64_C in C++
#include <memory>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace qrf::ffmpeg {

struct FilterLibrary {
  decltype(&avfilter_graph_alloc) graphAlloc;
  decltype(&avfilter_graph_free) graphFree;
  decltype(&avfilter_graph_set_auto_convert) graphSetAutoConvert;
  decltype(&avfilter_get_by_name) getByName;
  decltype(&avfilter_graph_create_filter) graphCreateFilter;
  decltype(&avfilter_link) link;
  decltype(&avfilter_graph_config) graphConfig;
  decltype(&av_buffersrc_add_frame) bufferSourceAddFrame;
  decltype(&av_buffersink_get_frame) bufferSinkGetFrame;
};

// The library's functions; null when it or one of them cannot be had. It
// stays loaded for the life of the process.
const FilterLibrary* LoadFilterLibrary();

struct FilterGraphFreer {
  const FilterLibrary* library;
  void operator()(AVFilterGraph* graph) const { library->graphFree(&graph); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFreer>;

}  // namespace qrf::ffmpeg
