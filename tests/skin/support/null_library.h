// A conversion library that opens nothing: enough for a main window whose
// skin is under test.
#pragma once

#include "library_calls.h"

class NullLibraryCalls final : public LibraryCalls {
 public:
  std::int32_t NewTranscoder(QrfHostWindow, const char16_t*, const char16_t*,
                             std::int64_t*) override;
  std::int32_t CloseTranscoder() override { return 1; }
  std::int32_t Transcode(const TranscodeParams&) override { return 0; }
  std::int32_t StopTranscode() override { return 1; }
  QrfBitmap Preview(std::int64_t, QrfHostDC, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t) override {
    return 0;
  }
};
