// Device contexts: a handle a host hands to the library, which releases it.
// Nothing is drawn through it here; it ties thumbnails to a window and lets
// tests prove that every handle handed out comes back.
#pragma once

#include <cstdint>

#include "platform/host_window.h"

namespace platform {

using HostDC = std::uint32_t;  // 0 is never valid

HostDC GetHostDC(HostWindow window);

// Returns 1 when dc was out for window, 0 otherwise.
int ReleaseHostDC(HostWindow window, HostDC dc);

// How many device contexts are out right now.
int OutstandingHostDCs();

}  // namespace platform
