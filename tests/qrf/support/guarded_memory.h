// Memory that ends right at an inaccessible page, so that a write even one
// byte past a buffer faults at once, in an ordinary build, whoever makes it
// (FFmpeg's vector code included, which no sanitizer sees).
#pragma once

#include <cstddef>

namespace qrf::testing {

// Fresh memory is filled with 0xCD. Thread-safe.
void* GuardedAllocate(std::size_t bytes);
void GuardedRelease(void* memory);

// Every scratch buffer of the FFmpeg converters comes from GuardedAllocate
// while an instance lives.
class GuardedScratch {
 public:
  GuardedScratch();
  ~GuardedScratch();
  GuardedScratch(const GuardedScratch&) = delete;
  GuardedScratch& operator=(const GuardedScratch&) = delete;
};

}  // namespace qrf::testing
