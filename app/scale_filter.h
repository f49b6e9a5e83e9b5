// The scaling filter the library applies to each converted picture. The
// options choose it; the library's streaming thread reads it per picture.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<std::int32_t> g_nScaleFilter;

// frameHook of the parameter block: binds the picture and sets the filter.
void SetScaleFilter(std::uint32_t imageName);
