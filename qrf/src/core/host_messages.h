// What the library posts to the job's host window.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "platform/bitmap.h"
#include "platform/host_window.h"

namespace qrf {

void PostProgress(platform::HostWindow window, int percent, platform::HostBitmap thumbnail);
void PostFailure(platform::HostWindow window, int kind, ResultCode code);
// How many milliseconds of a finished file were smoothed to fit.
void PostSmoothed(platform::HostWindow window, std::int64_t milliseconds);

}  // namespace qrf
