/*
 * Passes each interface call straight to the library function of the same name and returns its
 * answer unchanged.
 */
#include "library_calls.h"

std::int32_t QrfLibraryCalls::NewTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                                            const char16_t* destinationPath,
                                            std::int64_t* duration) {
  // The leading :: picks the global function; without it the method would call itself.
  return ::NewTranscoder(hostWindow, sourcePath, destinationPath, duration);
}

std::int32_t QrfLibraryCalls::CloseTranscoder() { return ::CloseTranscoder(); }

std::int32_t QrfLibraryCalls::Transcode(const TranscodeParams& params) {
  // The interface takes a reference, so the pointer handed on is never null.
  return ::Transcode(&params);
}

std::int32_t QrfLibraryCalls::StopTranscode() { return ::StopTranscode(); }

QrfBitmap QrfLibraryCalls::Preview(std::int64_t position, QrfHostDC hostDC, std::int32_t width,
                                   std::int32_t height, std::int32_t rotation,
                                   std::int32_t mirror) {
  return ::Preview(position, hostDC, width, height, rotation, mirror);
}
