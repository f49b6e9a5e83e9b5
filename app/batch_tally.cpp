/*
 * Turns the ended rows, kept once per id, into the two lines a batch shows: progress while it runs
 * and a summary after it. Both only read the map and change nothing.
 */
#include "batch_tally.h"

#include <algorithm>
#include <cmath>

#include "options/status_texts.h"

QString BatchTally::ProgressText(int total, double current, std::int64_t elapsedMs) const {
  QString text = QStringLiteral("%1 of %2").arg(Done()).arg(total);
  const double done = Done() + std::clamp(current, 0.0, 1.0);
  if (done > 0 && elapsedMs > 0 && done < total) {
    // The files count as equal work: 1 done of 4, half of the next and 60 s gone leave 60 * 2.5 /
    // 1.5 = 100 s. The test above keeps done from being zero here.
    const double left = static_cast<double>(elapsedMs) / 1000.0 * (total - done) / done;
    text += QStringLiteral(", %1 left")
                .arg(QString::fromStdString(
                    options::ClockText(static_cast<std::int64_t>(std::ceil(left)))));
  }
  return text;
}

QString BatchTally::Summary() const {
  const auto count = [this](ItemStatus status) {
    return std::count_if(m_ended.begin(), m_ended.end(),
                         [status](const auto& ended) { return ended.second == status; });
  };
  QString text = QStringLiteral("%1 converted, %2 failed")
                     .arg(count(ItemStatus::Finished))
                     .arg(count(ItemStatus::Failed));
  if (const auto cancelled = count(ItemStatus::Cancelled); cancelled > 0) {
    text += QStringLiteral(", %1 cancelled").arg(cancelled);
  }
  return text;
}
