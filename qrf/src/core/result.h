// Result codes inside the library: 32-bit, 0 success, negative failure.
#pragma once

#include <cstdint>

#include "qrf/qrf.h"

namespace qrf {

using HRESULT = std::int32_t;

inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFail = QRF_E_FAIL;
inline constexpr HRESULT kAbort = QRF_E_ABORT;
inline constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT kCannotRender = QRF_E_CANNOT_RENDER;
inline constexpr HRESULT kNoAudio = QRF_E_NO_AUDIO;
inline constexpr HRESULT kNoSound = QRF_E_NO_SOUND;
inline constexpr HRESULT kNotMedia = QRF_E_NOT_MEDIA;
inline constexpr HRESULT kNoVideo = QRF_E_NO_VIDEO;
inline constexpr HRESULT kFileNotFound = QRF_E_FILE_NOT_FOUND;
inline constexpr HRESULT kAccessDenied = QRF_E_ACCESS_DENIED;
inline constexpr HRESULT kIsFolder = QRF_E_IS_FOLDER;
inline constexpr HRESULT kDamaged = QRF_E_DAMAGED;
inline constexpr HRESULT kTempFull = QRF_E_TEMP_FULL;
inline constexpr HRESULT kOutputFull = QRF_E_OUTPUT_FULL;

inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

// The source's pictures are ready but no sound reaches the job: a job may
// still convert them with silence.
inline constexpr bool SoundMissing(HRESULT hr) { return hr == kNoSound || hr == kNoAudio; }

}  // namespace qrf
