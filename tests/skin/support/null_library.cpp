/*
 * Refuses every open with a negative result, zeroing the caller's duration when one is passed.
 */
#include "support/null_library.h"

std::int32_t NullLibraryCalls::NewTranscoder(QrfHostWindow, const char16_t*, const char16_t*,
                                             std::int64_t* duration) {
  if (duration != nullptr) *duration = 0;
  return static_cast<std::int32_t>(0x80004005);
}
