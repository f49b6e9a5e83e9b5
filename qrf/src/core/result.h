// Result codes inside the library: 32-bit, 0 success, negative failure.
#pragma once

#include <cstdint>

#include "qrf/qrf.h"

namespace qrf {

using ResultCode = std::int32_t;

inline constexpr ResultCode kOk = 0;
inline constexpr ResultCode kFail = QRF_E_FAIL;
inline constexpr ResultCode kCannotRender = QRF_E_CANNOT_RENDER;
inline constexpr ResultCode kNoAudio = QRF_E_NO_AUDIO;
inline constexpr ResultCode kNoSound = QRF_E_NO_SOUND;
inline constexpr ResultCode kNotMedia = QRF_E_NOT_MEDIA;
inline constexpr ResultCode kNoVideo = QRF_E_NO_VIDEO;
inline constexpr ResultCode kFileNotFound = QRF_E_FILE_NOT_FOUND;
inline constexpr ResultCode kAccessDenied = QRF_E_ACCESS_DENIED;
inline constexpr ResultCode kIsFolder = QRF_E_IS_FOLDER;
inline constexpr ResultCode kDamaged = QRF_E_DAMAGED;
inline constexpr ResultCode kTempFull = QRF_E_TEMP_FULL;
inline constexpr ResultCode kOutputFull = QRF_E_OUTPUT_FULL;

inline constexpr bool Failed(ResultCode hr) { return hr < 0; }

// The source's pictures are ready but no sound reaches the job: a job may
// still convert them with silence.
inline constexpr bool SoundMissing(ResultCode hr) { return hr == kNoSound || hr == kNoAudio; }

}  // namespace qrf
