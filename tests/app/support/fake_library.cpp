/*
 * Plays the conversion library for the tests: it notes what it is asked and answers from fields
 * the test can set. A job runs from Transcode until it is stopped, closed or replaced by a new
 * opening, and no progress comes from here, so tests post it themselves.
 */
#include "support/fake_library.h"

#include "platform/bitmap.h"
#include "platform/host_dc.h"

FakeLibraryCalls::~FakeLibraryCalls() { ReleaseJobDC(); }

// Zeroing the handle keeps a second call, such as the destructor's after CloseTranscoder, from
// releasing it twice.
void FakeLibraryCalls::ReleaseJobDC() {
  if (m_job.hostDC != 0) platform::ReleaseHostDC(m_job.hostWindow, m_job.hostDC);
  m_job.hostDC = 0;
}

std::int32_t FakeLibraryCalls::NewTranscoder(QrfHostWindow, const char16_t* sourcePath,
                                             const char16_t* destinationPath,
                                             std::int64_t* duration) {
  running = false;
  ReleaseJobDC();
  const QString source = QString::fromUtf16(sourcePath);
  opened.push_back({source, QString::fromUtf16(destinationPath)});
  const auto found = sources.find(source);
  // A source that isn't listed gets result 0 and a duration of 60 seconds.
  const FakeSource answer = found != sources.end() ? found->second : FakeSource{};
  *duration = answer.duration;
  return answer.result;
}

std::int32_t FakeLibraryCalls::CloseTranscoder() {
  running = false;
  ReleaseJobDC();
  return 1;
}

std::int32_t FakeLibraryCalls::Transcode(const TranscodeParams& params) {
  // A refused job is not added to jobs, so that list holds only the ones that started.
  if (running || transcodeResult == 0) return 0;
  jobs.push_back(params);
  m_job = params;
  running = true;
  return 1;
}

std::int32_t FakeLibraryCalls::StopTranscode() {
  ++stops;
  running = false;
  return 1;
}

QrfBitmap FakeLibraryCalls::Preview(std::int64_t position, QrfHostDC, std::int32_t width,
                                    std::int32_t height, std::int32_t rotation,
                                    std::int32_t mirror) {
  // No preview while a job runs, and the refused call isn't noted.
  if (running) return 0;
  previews.push_back({position, width, height, rotation, mirror});
  const int w = previewWidth > 0 ? previewWidth : width;
  const int h = previewHeight > 0 ? previewHeight : height;
  // One even grey, in rows of exactly three bytes a pixel without padding.
  const std::vector<std::uint8_t> rows(
      static_cast<std::size_t>(w) * 3 * static_cast<std::size_t>(h), 0x80);
  return platform::CreateHostBitmapFromBGR(w, h, rows.data(), w * 3, false);
}
