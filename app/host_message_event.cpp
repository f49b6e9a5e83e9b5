/*
 * Ties a progress picture's life to its event until the window takes it.
 */
#include "host_message_event.h"

#include "platform/bitmap.h"
#include "qrf/qrf.h"

HostMessageEvent::HostMessageEvent(const platform::HostMessage& posted)
    : WindowMessageEvent(posted.message, posted.wParam, posted.lParam) {}

HostMessageEvent::~HostMessageEvent() {
  if (message == WM_TRANSCODE_PROGRESS && lParam != 0) {
    platform::DeleteHostBitmap(static_cast<platform::HostBitmap>(lParam));
  }
}

std::intptr_t TakeProgressBitmap(WindowMessageEvent& event) {
  const std::intptr_t bitmap = event.lParam;
  // Zeroed so the destructor does not delete a picture the caller now owns.
  event.lParam = 0;
  return bitmap;
}
