#include "options/scale_filter.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <atomic>

#include "options/transcoding_options.h"

namespace options {
namespace {

// Written by the host's thread, read by the library's streaming thread.
std::atomic<std::int32_t> g_nScaleFilter{ILU_LINEAR};

}  // namespace

void SetScaleFilter(std::uint32_t imageName) {
  ilBindImage(imageName);
  iluImageParameter(ILU_FILTER, static_cast<ILenum>(g_nScaleFilter.load()));
}

void ChooseScaleFilter(int graphicRate, int compressionThreshold) {
  g_nScaleFilter =
      UsesSmoothScaling(graphicRate, compressionThreshold) ? ILU_SCALE_BSPLINE : ILU_LINEAR;
}

std::int32_t ScaleFilter() { return g_nScaleFilter.load(); }

}  // namespace options
