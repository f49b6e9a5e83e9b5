#include "pictures/image_library.h"

#include <IL/ilu.h>

#include <type_traits>

namespace qrf {

ImageLibrary g_images;

namespace {
// Constant-initialised and trivially destroyed, so usable during unload;
// a heap mutex would stay behind after every unload.
constinit std::mutex g_imageLock;
static_assert(std::is_trivially_destructible_v<std::mutex>);
}  // namespace

std::mutex& ImageLock() { return g_imageLock; }

void InitImageLibrary() {
  std::lock_guard lock(ImageLock());
  ilInit();
  iluInit();
  ILuint names[2];
  ilGenImages(2, names);
  g_images.frameImage = names[0];
  g_images.recordImage = names[1];
  ilEnable(IL_FILE_OVERWRITE);
  g_images.initialised = true;
}

void ShutImageLibrary() {
  std::lock_guard lock(ImageLock());
  if (!g_images.initialised) return;
  ilShutDown();
  g_images = ImageLibrary{};
}

}  // namespace qrf
