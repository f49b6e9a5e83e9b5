// Which pictures of a run need not be decoded: decided packet by packet,
// before the decoder, for pictures no other picture refers to. The video
// callback of a conversion takes the pictures that fill a slot of its
// SlotSchedule, started where the callback starts it (OriginFor): a
// picture is taken exactly when a slot's threshold falls after the picture
// before it (in presentation order) and at or before it. Nothing outside
// the range is taken, and the last picture before the range's start is
// held for it.
// Without a schedule (a preview) every picture of the range is taken, and
// only pictures before the start can be left out.
//
// Exact or nothing: the decision only skips when the times prove it, and
// it checks as it goes that the decoder gives the pictures of the packets
// it was sent, in presentation order; once anything does not fit (a packet
// without a time or with a repeated one, a picture out of order, a time
// the packets did not have) the rest of the run decodes everything.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "core/slot_schedule.h"

namespace qrf::ffmpeg {

class UnduePictureSkipping {
 public:
  // Before a run: its range (100-ns units) and the video callback's
  // schedule, none when the callback takes every picture. `readable`: whether the stream's packets
  // tell non-reference pictures at all. QRF_DECODE_EVERY_PICTURE=1 in the environment turns
  // skipping off for the whole process (for tests and benchmarks).
  void Prepare(std::int64_t start, std::int64_t stop, const std::optional<SlotSchedule>& schedule,
               bool readable);

  // Whether the packets' pictures are worth classifying.
  bool On() const { return on_; }
  // Before the packet goes to the decoder: true when its picture need not
  // be decoded. `time` is its presentation time, none when it has none;
  // `decodeTime` its decoding time, which times the referenced pictures of
  // streams that give them no presentation time (MPEG-4 with B-VOPs in
  // AVI): such a picture comes out of the decoder when the next one
  // arrives, at that one's decoding time.
  bool Skip(std::optional<std::int64_t> time, bool nonReference,
            std::optional<std::int64_t> decodeTime = std::nullopt);
  // The decoder refused the last packet: its picture will not come.
  void Refused() { GiveUp(); }
  // Each picture as the decoder gives it; `time` as the lane reads it,
  // none when the picture carries none.
  void Decoded(std::optional<std::int64_t> time);

  // With QRF_DECODE_COUNTS=1 in the environment, writes how many pictures
  // of a scheduled run were decoded and skipped to stderr (bench/convert).
  void Report() const;

 private:
  // Notes the time of a picture to come; false, and gives up, when its
  // place among the pictures is unknown.
  bool Meet(std::optional<std::int64_t> time);
  bool NotTaken(std::int64_t time);
  void GiveUp();

  bool on_ = false;
  bool scheduled_ = false;
  std::int64_t start_ = 0;
  std::int64_t stop_ = 0;
  // Times of the packets met, from the last picture decoded on.
  std::set<std::int64_t> seen_;
  // Times of the packets sent and not yet decoded.
  std::set<std::int64_t> pending_;
  std::optional<std::int64_t> lastDecoded_;
  // A picture before the start was decoded: the callback holds it.
  bool heldBeforeStart_ = false;
  // A referenced picture without a presentation time waits for the next
  // one's decoding time.
  bool undated_ = false;
  // The callback's schedule, started where the callback starts it.
  SlotSchedule schedule_;
  std::int64_t decoded_ = 0;
  std::int64_t skipped_ = 0;
};

}  // namespace qrf::ffmpeg
