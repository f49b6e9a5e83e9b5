/*
 * Opens the shared libavfilter at run time and collects its entry points into one table, all or
 * nothing. The first LoadFilterLibrary call does the work; later calls return the same outcome,
 * failure included.
 */
#include "decoding/conversion/ffmpeg_filter_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavfilter/version.h>
}

#include <optional>
#include <string>

namespace qrf::ffmpeg {
namespace {

// dlsym knows no types, so the signature comes only from the member passed in: a name paired with
// the wrong member would still compile.
template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// The library of the major version the headers describe: its functions
// have the signatures compiled against.
std::optional<FilterLibrary> Load() {
  const std::string name = "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);
  // RTLD_NOW makes unresolved functions fail here instead of at a later call.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  FilterLibrary f{};
  if (Find(library, "avfilter_graph_alloc", &f.graphAlloc) &&
      Find(library, "avfilter_graph_free", &f.graphFree) &&
      Find(library, "avfilter_graph_set_auto_convert", &f.graphSetAutoConvert) &&
      Find(library, "avfilter_get_by_name", &f.getByName) &&
      Find(library, "avfilter_graph_create_filter", &f.graphCreateFilter) &&
      Find(library, "avfilter_link", &f.link) &&
      Find(library, "avfilter_graph_config", &f.graphConfig) &&
      Find(library, "av_buffersrc_add_frame", &f.bufferSourceAddFrame) &&
      Find(library, "av_buffersink_get_frame", &f.bufferSinkGetFrame)) {
    return f;
  }
  // Pointers already found are dropped with f, so none outlives the library.
  dlclose(library);
  return std::nullopt;
}

}  // namespace

const FilterLibrary* LoadFilterLibrary() {
  static const std::optional<FilterLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace qrf::ffmpeg
