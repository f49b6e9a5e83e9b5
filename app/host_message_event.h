// A message the library posted to the main window. A progress picture is
// the window's to delete; one whose message is never handled (the window
// closed first) is deleted with the event, so none leaks.
#pragma once

#include "platform/host_window.h"
#include "skin/window_message.h"

class HostMessageEvent : public WindowMessageEvent {
 public:
  explicit HostMessageEvent(const platform::HostMessage& message);
  ~HostMessageEvent() override;
};

// The picture a progress message carries; the event gives it up.
std::intptr_t TakeProgressBitmap(WindowMessageEvent& event);
