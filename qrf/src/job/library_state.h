// Process-wide state shared by every thread of the library: the job state
// word, the library's copy of the parameter block, and the image library.
#pragma once

#include <IL/il.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qrf/qrf.h"

namespace qrf {

enum RunState : std::int32_t {
  Running = QRF_RUNNING,
  StopRequested = QRF_STOP_REQUESTED,
  Idle = QRF_IDLE,
};

extern std::atomic<std::int32_t> g_runState;

// The block of the current (or last) job, as the host passed it.
extern TranscodeParams g_params;

// Running -> StopRequested in one step; any other state stays as it is.
void RequestStop();

// Requests a stop and waits until the worker has set Idle.
void StopAndWait();

// The image library keeps one bound image for the whole process: every
// sequence of image operations holds this lock.
std::mutex& ImageLock();

struct ImageLibrary {
  bool initialised = false;
  ILuint frameImage = 0;
  ILuint recordImage = 0;
  ILuint previewImage = 0;
};
extern ImageLibrary g_images;

// Initialises IL and ILU, generates the three images, enables overwriting.
void InitImageLibrary();
// Frees every image and shuts the image library down, if initialised.
void ShutImageLibrary();

}  // namespace qrf
