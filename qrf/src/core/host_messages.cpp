/*
 * Packs each job event into the two integer parameters of one host message, keeping no state
 * between calls.
 */
#include "core/host_messages.h"

namespace qrf {

void PostProgress(platform::HostWindow window, int percent, platform::HostBitmap thumbnail) {
  // A window that has gone away drops the message and deletes the bitmap.
  platform::PostHostMessage(window, WM_TRANSCODE_PROGRESS, static_cast<std::uintptr_t>(percent),
                            static_cast<std::intptr_t>(thumbnail));
}

void PostFailure(platform::HostWindow window, int kind, ResultCode code) {
  // A negative code is sign-extended here, so it stays negative at pointer width.
  platform::PostHostMessage(window, WM_TRANSCODE_FAILED, static_cast<std::uintptr_t>(kind),
                            static_cast<std::intptr_t>(code));
}

void PostSmoothed(platform::HostWindow window, std::int64_t milliseconds) {
  platform::PostHostMessage(window, WM_TRANSCODE_SMOOTHED,
                            static_cast<std::uintptr_t>(milliseconds), 0);
}

// PostProgress relies on the platform layer to delete a dropped thumbnail; if these numbers
// diverge, the build stops.
static_assert(platform::kBitmapCarryingMessage == WM_TRANSCODE_PROGRESS);

}  // namespace qrf
