// The image library keeps one bound image for the whole process: the
// two images every job and preview works in, and the lock that every
// sequence of image operations holds.
#pragma once

#include <IL/il.h>

#include <mutex>

namespace qrf {

std::mutex& ImageLock();

struct ImageLibrary {
  bool initialised = false;
  ILuint frameImage = 0;
  ILuint recordImage = 0;
};
extern ImageLibrary g_images;

// Initialises IL and ILU, generates the two images, enables overwriting.
void InitImageLibrary();
// Frees every image and shuts the image library down, if initialised.
void ShutImageLibrary();

}  // namespace qrf
