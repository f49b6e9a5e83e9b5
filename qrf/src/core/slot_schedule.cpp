#include "core/slot_schedule.h"

#include <algorithm>
#include <cmath>

namespace qrf {

SlotSchedule::SlotSchedule(int rate, double lead)
    : rate_(rate),
      lead_(lead > kDueTolerance ? lead : 0.0),
      // A picture that starts a hair after the due time less the lead still
      // shows at the due time; the one before it ends a hair after it.
      advance_(lead_ > 0.0 ? lead_ - kDueTolerance : kDueTolerance) {}

void SlotSchedule::Start(double firstTime) {
  origin_ = firstTime;
  started_ = true;
}

double SlotSchedule::OriginFor(double rangeStart, double firstTime, bool heldBeforeStart) const {
  const bool slotsBeforeFirst = firstTime - rangeStart >= 1.0 / rate_ - kDueTolerance;
  return heldBeforeStart && slotsBeforeFirst ? rangeStart : firstTime;
}

double SlotSchedule::DueTime(std::int64_t slot) const {
  return origin_ + static_cast<double>(slot) / rate_;
}

std::int64_t SlotSchedule::SlotsDueBy(double time) const {
  if (!started_ || time < Threshold(0)) return 0;
  // The estimate can miss by one either way where rounding meets the
  // threshold; the thresholds themselves settle it.
  auto slots = static_cast<std::int64_t>(std::floor((time - origin_ + advance_) * rate_));
  slots = std::max<std::int64_t>(slots, 0);
  while (slots > 0 && Threshold(slots - 1) > time) --slots;
  while (Threshold(slots) <= time) ++slots;
  return slots;
}

std::int64_t SlotSchedule::SlotsBefore(double time) const {
  // Without the interval a gap cannot be told from the source's own pace.
  if (!started_ || lead_ == 0.0) return 0;
  auto slots = static_cast<std::int64_t>(std::ceil((time - kDueTolerance - origin_) * rate_));
  slots = std::max<std::int64_t>(slots, 0);
  while (slots > 0 && DueTime(slots - 1) >= time - kDueTolerance) --slots;
  while (DueTime(slots) < time - kDueTolerance) ++slots;
  return slots;
}

}  // namespace qrf
