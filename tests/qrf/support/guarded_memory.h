// Memory that ends right at an inaccessible page, so that a write even one
// byte past a buffer faults at once, in an ordinary build, whoever makes it
// (FFmpeg's vector code included, which no sanitizer sees).
#pragma once

#include <cstddef>

#include "decoding/conversion/ffmpeg_scratch.h"

namespace qrf::testing {

// Fresh memory is filled with 0xCD. Thread-safe.
void* GuardedAllocate(std::size_t bytes);
void GuardedRelease(void* memory);

// For the FFmpeg converters' scratch buffers: GuardedAllocate and
// GuardedRelease.
const ffmpeg::ScratchAllocator& GuardedScratchAllocator();

}  // namespace qrf::testing
