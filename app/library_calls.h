// The five exports of the conversion library behind one interface, so the
// queue can be driven by a stand-in that scripts the library's answers.
#pragma once

#include <cstdint>

#include "qrf/qrf.h"

class LibraryCalls {
 public:
  virtual ~LibraryCalls() = default;

  virtual std::int32_t NewTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                                     const char16_t* destinationPath, std::int64_t* duration) = 0;
  virtual std::int32_t CloseTranscoder() = 0;
  virtual std::int32_t Transcode(const TranscodeParams& params) = 0;
  virtual std::int32_t StopTranscode() = 0;
  virtual QrfBitmap Preview(std::int64_t position, QrfHostDC hostDC, std::int32_t width,
                            std::int32_t height, std::int32_t rotation, std::int32_t mirror) = 0;
};

// The real library, linked in.
class QrfLibraryCalls final : public LibraryCalls {
 public:
  std::int32_t NewTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                             const char16_t* destinationPath, std::int64_t* duration) override;
  std::int32_t CloseTranscoder() override;
  std::int32_t Transcode(const TranscodeParams& params) override;
  std::int32_t StopTranscode() override;
  QrfBitmap Preview(std::int64_t position, QrfHostDC hostDC, std::int32_t width,
                    std::int32_t height, std::int32_t rotation, std::int32_t mirror) override;
};
