#include "decoding/shortcuts/undue_picture_skipping.h"

#include <qrf/qrf.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "decoding/shortcuts/decoding_switches.h"

namespace qrf::ffmpeg {
namespace {

// The callback's sample times: the same conversion, so the same doubles.
constexpr double kUnitsPerSecond = static_cast<double>(QRF_UNITS_PER_SECOND);

}  // namespace

void UnduePictureSkipping::Prepare(std::int64_t start, std::int64_t stop,
                                   const std::optional<SlotSchedule>& schedule, bool readable) {
  scheduled_ = schedule.has_value();
  on_ = readable && !EveryPictureInFull();
  start_ = start;
  stop_ = stop;
  seen_.clear();
  pending_.clear();
  lastDecoded_.reset();
  heldBeforeStart_ = false;
  undated_ = false;
  schedule_ = schedule.value_or(SlotSchedule());
  decoded_ = 0;
  skipped_ = 0;
}

bool UnduePictureSkipping::Skip(std::optional<std::int64_t> time, bool nonReference,
                                std::optional<std::int64_t> decodeTime) {
  bool skip = false;
  if (on_ && !time && decodeTime && !nonReference) {
    // The waiting picture comes after every one met since it was sent.
    if (undated_ && !seen_.empty() && *decodeTime <= *seen_.rbegin()) {
      GiveUp();
    } else if (undated_ && Meet(decodeTime)) {
      pending_.insert(*decodeTime);
    }
    undated_ = on_;
  } else if (on_ && Meet(time)) {
    skip = nonReference && NotTaken(*time);
    if (!skip) pending_.insert(*time);
  }
  ++(skip ? skipped_ : decoded_);
  return skip;
}

bool UnduePictureSkipping::Meet(std::optional<std::int64_t> time) {
  // Without a time, with one met before, or with one the decoder has
  // passed already, the packet's place among the pictures is unknown.
  if (!time || seen_.contains(*time) || (lastDecoded_ && *time <= *lastDecoded_)) {
    GiveUp();
    return false;
  }
  seen_.insert(*time);
  return true;
}

bool UnduePictureSkipping::NotTaken(std::int64_t time) {
  // The first picture past the range ends the run, so it always comes.
  if (time > stop_) return false;
  const auto at = seen_.find(time);
  if (time < start_) {
    // Not the held picture when a later one before the start is known.
    const auto next = std::next(at);
    return next != seen_.end() && *next < start_;
  }
  // Without a schedule (a preview) every picture of the range is taken;
  // due times are known only once the range's first picture is decoded.
  if (!scheduled_ || !schedule_.started() || at == seen_.begin()) return false;
  // Pictures met later can only come between the one before and this one,
  // which narrows the span a slot would have to fall in: skipping on what
  // is known now stays right.
  const double before = static_cast<double>(*std::prev(at)) / kUnitsPerSecond;
  return schedule_.SlotsDueBy(static_cast<double>(time) / kUnitsPerSecond) ==
         schedule_.SlotsDueBy(before);
}

void UnduePictureSkipping::Decoded(std::optional<std::int64_t> time) {
  if (!on_) return;
  if (!time) {
    GiveUp();
    return;
  }
  // A picture before the start that never comes (the leading pictures of
  // an open group after a seek) changes only which picture is held, and
  // the schedule takes nothing before the start.
  while (!pending_.empty() && *pending_.begin() < std::min(*time, start_)) {
    pending_.erase(pending_.begin());
  }
  if (pending_.empty() || *pending_.begin() != *time) {
    GiveUp();
    return;
  }
  pending_.erase(pending_.begin());
  lastDecoded_ = time;
  seen_.erase(seen_.begin(), seen_.find(*time));
  // The lane hands the last picture before the start to the callback too,
  // which may start its schedule at the start for it.
  if (*time < start_) heldBeforeStart_ = true;
  if (!schedule_.started() && *time >= start_ && *time <= stop_) {
    schedule_.Start(schedule_.OriginFor(static_cast<double>(start_) / kUnitsPerSecond,
                                        static_cast<double>(*time) / kUnitsPerSecond,
                                        heldBeforeStart_));
  }
}

void UnduePictureSkipping::GiveUp() {
  on_ = false;
  undated_ = false;
  seen_.clear();
  pending_.clear();
}

void UnduePictureSkipping::Report() const {
  if (!DecodeCountsWanted() || !scheduled_) return;
  std::fprintf(stderr, "qrf decoding: %" PRId64 " pictures decoded, %" PRId64 " skipped\n",
               decoded_, skipped_);
}

}  // namespace qrf::ffmpeg
