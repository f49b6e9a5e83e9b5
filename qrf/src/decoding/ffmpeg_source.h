// Opening a source file: the container, and the one video and one audio
// stream whose decoders accept them.
#pragma once

#include <string>

#include "decoding/ffmpeg_handles.h"

namespace qrf::ffmpeg {

struct DecodableStream {
  AVStream* stream = nullptr;  // null: none
  CodecPtr decoder;            // open
};

struct OpenedSource {
  FormatPtr format;
  std::int64_t dataStart = 0;  // byte offset of the first packet
  DecodableStream video;
  DecodableStream audio;  // kept only when asked for
};

// A decoder for the stream, open; null when none accepts it.
CodecPtr OpenDecoder(const AVStream& stream);

// Why avformat_open_input failed, as a host tells it to a user: a missing
// file, a missing permission or a folder has a code of its own, since no
// codec mends these; whatever else FFmpeg cannot open is kCannotRender.
HRESULT FromOpenError(int error);

// Opens the file with `interrupt` installed before any reading, and checks,
// in this order: a file FFmpeg can open (else FromOpenError's code),
// something decodable at all (else kCannotRender), video (else kNoVideo),
// audio (else kNoAudio, with the source opened for its pictures alone). The
// audio decoder is closed again unless `keepAudio`.
HRESULT OpenSource(const std::string& path, bool keepAudio, AVIOInterruptCB interrupt,
                   OpenedSource* source);

}  // namespace qrf::ffmpeg
