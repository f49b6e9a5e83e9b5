// A stand-in for the conversion library: scripted answers to the five
// exports and a record of every call. Device contexts handed over with a
// job are released as the library releases them.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "library_calls.h"

struct FakeSource {
  std::int32_t result = 0;
  std::int64_t duration = 60 * QRF_UNITS_PER_SECOND;
};

class FakeLibraryCalls final : public LibraryCalls {
 public:
  ~FakeLibraryCalls() override;

  std::int32_t NewTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                             const char16_t* destinationPath, std::int64_t* duration) override;
  std::int32_t CloseTranscoder() override;
  std::int32_t Transcode(const TranscodeParams& params) override;
  std::int32_t StopTranscode() override;
  QrfBitmap Preview(std::int64_t position, QrfHostDC hostDC, std::int32_t width,
                    std::int32_t height, std::int32_t rotation, std::int32_t mirror) override;

  // Scripted answers; a source not listed opens with the default.
  std::map<QString, FakeSource> sources;
  std::int32_t transcodeResult = 1;
  int previewWidth = 0;  // 0: the size asked for
  int previewHeight = 0;

  struct Opened {
    QString source;
    QString destination;
  };
  struct PreviewCall {
    std::int64_t position;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rotation;
    std::int32_t mirror;
  };
  std::vector<Opened> opened;
  std::vector<TranscodeParams> jobs;
  std::vector<PreviewCall> previews;
  int stops = 0;
  bool running = false;

 private:
  void ReleaseJobDC();

  TranscodeParams m_job{};
};
