// What a batch of the queue came to: how many of its files are done, how
// long the rest may take, and the line that sums it up once it ends.
#pragma once

#include <QString>
#include <cstdint>
#include <map>

#include "queue_items.h"

class BatchTally {
 public:
  void Begin() { m_ended.clear(); }
  // The row of that id ended as the status says; a row that ends again
  // counts once, as it ended last.
  void RowEnded(std::uint64_t itemId, ItemStatus status) { m_ended[itemId] = status; }
  bool Ended(std::uint64_t itemId) const { return m_ended.count(itemId) != 0; }

  int Done() const { return static_cast<int>(m_ended.size()); }
  // "2 of 5, 0:01:10 left". total: the rows done and those still to do;
  // current: how far the file being converted is, 0 to 1. The time left
  // goes by the pace so far, unknown until something moved.
  QString ProgressText(int total, double current, std::int64_t elapsedMs) const;
  // "3 converted, 1 failed", and the cancelled ones if any.
  QString Summary() const;

 private:
  std::map<std::uint64_t, ItemStatus> m_ended;
};
