/*
 * Binds the given DevIL image and makes Lanczos3 the ILU scaling filter.
 */
#include "options/scale_filter.h"

#include <IL/il.h>
#include <IL/ilu.h>

namespace options {

void SetScaleFilter(std::uint32_t imageName) {
  ilBindImage(imageName);
  iluImageParameter(ILU_FILTER, ILU_SCALE_LANCZOS3);
}

}  // namespace options
