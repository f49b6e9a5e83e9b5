// Opening a source file: the container, and the one video and one audio
// stream whose decoders accept them.
#pragma once

#include <string>

#include "decoding/conversion/ffmpeg_sample_conversion.h"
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
  // A source with sound but no video shows this one picture throughout.
  FramePtr still;
};

// The sizes of the picture a source without cover art shows, black.
inline constexpr int kStillWidth = 640;
inline constexpr int kStillHeight = 480;

// A decoder for the stream, open; null when none accepts it. `lowres`: the
// pictures come out 2^lowres times smaller, as far as the codec can;
// `threads` 0 as many as the codec and the machine allow.
CodecPtr OpenDecoder(const AVStream& stream, int lowres = 0, int threads = 0);

// The width of `width` stored pixels of the given aspect as a player shows
// them, rounded to whole pixels. An unknown aspect means square pixels, and
// so does one beyond 4:1 either way, which only damage produces.
int DisplayedWidth(int width, AVRational pixelAspect);

// The pixel aspect of the stream's pictures: what the decoder found in
// them, else what the container says.
AVRational PixelAspect(const DecodableStream& video);

// The turn of a display matrix (FFmpeg's layout, 16.16 fixed point) to
// the nearest quarter, mirrors included.
PictureTurn TurnOf(const std::int32_t matrix[9]);

// The turn of the stream's display matrix; none when it has none.
PictureTurn DisplayTurn(const AVStream& stream);

// Why avformat_open_input failed, as a host tells it to a user: a missing
// file, a missing permission, a folder or bytes of no media format has a
// code of its own, since no codec mends these; whatever else FFmpeg cannot
// open is kCannotRender.
ResultCode FromOpenError(int error);

// Opens the file with `interrupt` installed before any reading, and checks,
// in this order: a file FFmpeg can open (else FromOpenError's code, or
// kDamaged for bytes of a known format that cannot be opened), something
// decodable at all (else kCannotRender), video (else, for sound alone, the
// still picture: its cover art or black), audio (else kNoSound when it has
// no sound stream, kNoAudio when none decodes, with the source opened for
// its pictures alone). A container that states no length is read to its
// end for it. The audio decoder is closed again unless `keepAudio`.
ResultCode OpenSource(const std::string& path, bool keepAudio, AVIOInterruptCB interrupt,
                      OpenedSource* source);

// The file's `number`th sound stream (1: its first, in stream order) with
// its decoder open, in place of *track; kNoSound when the file has fewer,
// kNoAudio when no decoder accepts it, *track left alone then.
ResultCode OpenSoundTrack(const AVFormatContext& format, int number, DecodableStream* track);

// A read that the interrupt callback cut short can leave a demuxer half-way
// through a packet, with state no seek resets (RealMedia then reads nothing
// but damage): the container is opened afresh in its place, keeping its
// length. Its streams are new objects with the same indices and parameters;
// `video` and `audio` are left alone.
ResultCode ReopenContainer(const std::string& path, AVIOInterruptCB interrupt,
                           OpenedSource* source);

}  // namespace qrf::ffmpeg
