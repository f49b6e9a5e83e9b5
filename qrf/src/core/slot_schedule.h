// When a conversion takes its pictures. A file plays `rate` pictures a
// second, so slot k of it shows the source k / rate seconds after the first
// picture taken. Each slot gets the picture a player of the source shows at
// its due time: the last one that starts by then. A picture lasts the
// source's picture interval (`lead`), so that is the first picture at or
// after the due time less the lead, which can be told as each picture
// arrives; a picture that fills no new slot is left out, and one that lasts
// over several due times fills them all. Without a lead each slot gets the
// first picture at or after its due time. With it, a slot due before a
// picture starts, where the one before ended early (a gap in the
// timestamps), shows the picture before, as a player holds it.
//
// Due times are worked out from the slot number, not summed, so they never
// drift, and kDueTolerance absorbs timestamps rounded to the time base: a
// source at exactly the rate, a hair either side of k / rate, keeps every
// picture. The video callback and the decoder's skipping decide with this
// one arithmetic, so they agree on every picture.
#pragma once

#include <cstdint>

namespace qrf {

inline constexpr double kDueTolerance = 0.001;  // seconds

class SlotSchedule {
 public:
  SlotSchedule() = default;
  // Pictures per second, at least 1; the source's picture interval in
  // seconds, 0 when unknown.
  explicit SlotSchedule(int rate, double lead = 0.0);

  int rate() const { return rate_; }
  double lead() const { return lead_; }
  bool started() const { return started_; }
  // The first picture taken: slot 0, and the origin of every due time.
  void Start(double firstTime);
  // Where slot 0 falls for a range from `rangeStart` whose first picture
  // comes at `firstTime`: at that picture, unless a picture from before the
  // range is still shown a whole slot or more into it (a trim inside a gap),
  // which then fills the slots up to the first: the pictures keep to the
  // range's sound.
  double OriginFor(double rangeStart, double firstTime, bool heldBeforeStart) const;

  // When `slot` shows the source.
  double DueTime(std::int64_t slot) const;
  // The earliest picture time that fills `slot`.
  double Threshold(std::int64_t slot) const { return DueTime(slot) - advance_; }
  // The first slot that a picture at `time` does not fill yet: every slot
  // below it is due by then.
  std::int64_t SlotsDueBy(double time) const;
  // The first slot due no earlier than a picture at `time` starts: the
  // slots below it show an earlier picture, held while the source sends
  // none (a gap). Always at most SlotsDueBy(time); 0 without a lead.
  std::int64_t SlotsBefore(double time) const;

 private:
  int rate_ = 1;
  double lead_ = 0.0;
  // How long before its due time a picture may start and still fill a slot.
  double advance_ = kDueTolerance;
  bool started_ = false;
  double origin_ = 0.0;
};

}  // namespace qrf
