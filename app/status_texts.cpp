/*
 * Turns result and failure codes into sentences where there is advice to give, and into
 * hexadecimal numbers otherwise.
 */
#include "status_texts.h"

#include "qrf/qrf.h"

QString OpenErrorText(std::int32_t result) {
  switch (result) {
    case QRF_E_CANNOT_RENDER:
      return QStringLiteral(
          "No codec is available for this video format. Please install the codec and the "
          "latest FFmpeg libraries");
    case QRF_E_NO_AUDIO:
      return QStringLiteral("No audio codec is available for this file. Please install a correct codec");
    case QRF_E_NO_VIDEO:
      return QStringLiteral("No video codec is available for this file. Please install a correct codec");
    default:
      // The step through 32 unsigned bits matters for negative results: -1 prints as 0xffffffff,
      // where widening it directly to a 64-bit long would print sixteen digits.
      return QString::asprintf("Unknown error = 0x%lx",
                               static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
  }
}

QString FailureText(std::uintptr_t kind, std::intptr_t code) {
  // The code arrives pointer-sized; its low 32 bits are what the texts show.
  const auto code32 = static_cast<unsigned>(static_cast<std::uint32_t>(code));
  switch (kind) {
    case FAIL_RESULT:
      return QString::asprintf("Failed result = 0x%x", code32);
    case FAIL_RATE_TOO_LOW:
      return QStringLiteral("Please select larger graphic data size or smaller frame rate.");
    default:
      return QString::asprintf("Unknown error = 0x%x, 0x%0x",
                               static_cast<unsigned>(static_cast<std::uint32_t>(kind)), code32);
  }
}
