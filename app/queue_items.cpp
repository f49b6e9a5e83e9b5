#include "queue_items.h"

#include <algorithm>

void QueueItem::Fail(std::intptr_t code, const QString& text) {
  status = ItemStatus::Failed;
  failureCode = code;
  failureText = text;
}

std::optional<std::int64_t> QueueItem::JobEndSeconds() const {
  if (!endSetByUser || !range) return std::nullopt;
  return range->end;
}

int QueueItems::RowOf(std::uint64_t id) const {
  const auto found =
      std::find_if(m_items.begin(), m_items.end(), [id](const QueueItem& i) { return i.id == id; });
  return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

bool QueueItems::Contains(const QString& source) const {
  return std::any_of(m_items.begin(), m_items.end(),
                     [&source](const QueueItem& i) { return i.source == source; });
}

void QueueItems::AddOnTop(const QString& source) {
  QueueItem item;
  item.source = source;
  item.id = m_nextId++;
  m_items.insert(m_items.begin(), std::move(item));
  emit Added(0);
}

void QueueItems::Remove(int row) {
  m_items.erase(m_items.begin() + row);
  emit Removed(row);
}

void QueueItems::Clear() {
  m_items.clear();
  emit Cleared();
}
