// Host windows and posted messages: how the library reaches whoever hosts it.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// 0 is never a valid window.
using HostWindow = std::uint32_t;

// The one message number whose lParam carries a bitmap owned by the
// receiver; a dropped one has its bitmap deleted so nothing leaks.
inline constexpr std::uint32_t kBitmapCarryingMessage = 1025;

struct HostMessage {
  HostWindow window;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// Called on the posting thread, in posting order for one window. It must
// only enqueue (for example QCoreApplication::postEvent) and never block.
using HostMessageSink = std::function<void(const HostMessage&)>;

HostWindow RegisterHostWindow(HostMessageSink sink);

// Once this returns the sink is never called again; messages posted
// afterwards are dropped.
void UnregisterHostWindow(HostWindow window);

// Never blocks on the receiver and is safe from any thread. Returns false
// when the window is not registered and the message was dropped.
bool PostHostMessage(HostWindow window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam);

}  // namespace platform
