// When a conversion takes its pictures. A file plays `rate` pictures a
// second, so slot k of it shows the source k / rate seconds after the first
// picture taken. Each slot gets the first picture at or after its due time;
// a picture that fills no new slot is left out, and one that lasts over
// several due times fills them all.
//
// Due times are worked out from the slot number, not summed, so they never
// drift, and a picture up to kDueTolerance before its due time counts as
// due: a source at exactly the rate has timestamps rounded to its time base,
// a hair either side of k / rate, and keeps every picture. The video
// callback and the decoder's skipping decide with this one arithmetic, so
// they agree on every picture.
#pragma once

#include <cstdint>

namespace qrf {

inline constexpr double kDueTolerance = 0.001;  // seconds

class PictureSchedule {
 public:
  PictureSchedule() = default;
  // Pictures per second, at least 1.
  explicit PictureSchedule(int rate) : rate_(rate) {}

  int rate() const { return rate_; }
  bool started() const { return started_; }
  // The first picture taken: slot 0, and the origin of every due time.
  void Start(double firstTime);

  // When `slot` shows the source.
  double DueTime(std::int64_t slot) const;
  // The earliest picture time that fills `slot`.
  double Threshold(std::int64_t slot) const { return DueTime(slot) - kDueTolerance; }
  // The first slot that a picture at `time` does not fill yet: every slot
  // below it is due by then.
  std::int64_t SlotsDueBy(double time) const;

 private:
  int rate_ = 1;
  bool started_ = false;
  double origin_ = 0.0;
};

}  // namespace qrf
