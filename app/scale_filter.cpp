/*
 * Binds a picture, then hands ILU the filter currently held in the atomic.
 */
#include "scale_filter.h"

#include <IL/il.h>
#include <IL/ilu.h>

std::atomic<std::int32_t> g_nScaleFilter{ILU_LINEAR};

void SetScaleFilter(std::uint32_t imageName) {
  ilBindImage(imageName);
  iluImageParameter(ILU_FILTER, static_cast<ILenum>(g_nScaleFilter.load()));
}
