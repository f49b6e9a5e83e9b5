/*
 * Holds the rows in one vector and answers a view's questions from it, making the cell texts
 * afresh at each data() call. Changes to the row order or count sit between the model's begin and
 * end calls, and changes to an item go through Update, which emits dataChanged, so attached views
 * stay in step. A ticked box arrives at setData and takes that same way. Row numbers shift, so
 * code that follows an item keeps its id and asks RowOf for the row.
 */
#include "queue_items.h"

#include <QFileInfo>
#include <algorithm>

#include "item_times.h"
#include "list_columns.h"
#include "status_texts.h"

namespace {

const char* const kHeadings[kColumnCount] = {"Files", "Start", "End", "Size(KB)", "Status"};

}  // namespace

// Sets the failure alone: the range, the choices and any file written earlier stay on the item.
void QueueItem::Fail(std::intptr_t code, const QString& text) {
  status = ItemStatus::Failed;
  failureCode = code;
  failureText = text;
}

// For a range of 0 to 125 this gives 125 if the user set the end, and none otherwise.
std::optional<std::int64_t> QueueItem::JobEndTenths() const {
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

void QueueItems::Append(const QString& source) {
  QueueItem item;
  item.source = source;
  // Ids start at 1 and are not reused, even after Clear, so 0 or the id of a removed row finds
  // nothing in RowOf.
  item.id = m_nextId++;
  // Both bounds are the row about to exist, so Count() must be read before the push.
  beginInsertRows({}, Count(), Count());
  m_items.push_back(std::move(item));
  endInsertRows();
}

void QueueItems::Remove(int row) {
  beginRemoveRows({}, row, row);
  m_items.erase(m_items.begin() + row);
  endRemoveRows();
}

void QueueItems::Clear() {
  beginResetModel();
  m_items.clear();
  endResetModel();
}

int QueueItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int QueueItems::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant QueueItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const QueueItem& item = At(index.row());
  if (role == Qt::CheckStateRole) {
    // An empty answer, unlike Unchecked, leaves the other columns without a check box.
    if (index.column() != kColumnFile) return {};
    return item.checked ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::ToolTipRole) {
    // Hovering over the name gives the whole path; over a finished row's
    // size, the file written.
    if (index.column() == kColumnFile) return item.source;
    if (index.column() == kColumnSize) return item.written.isEmpty() ? QVariant() : item.written;
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  // Until the source is opened, its length as read when it was added.
  std::optional<ItemRange> shown = item.range;
  // A probed length of 125 shows as the range 0 to 125 without being stored, so item.range still
  // tells whether the source was opened or trimmed.
  if (!shown && item.probedTenths) shown = ItemRange{0, *item.probedTenths};
  switch (index.column()) {
    case kColumnFile:
      return QFileInfo(item.source).fileName();
    case kColumnStart:
      return shown ? FormatItemTime(shown->start) : QString();
    case kColumnEnd:
      return shown ? FormatItemTime(shown->end) : QString();
    case kColumnSize:
      return item.writtenKilobytes
                 ? QString::asprintf("%d", static_cast<int>(*item.writtenKilobytes))
                 : QString();
    case kColumnStatus:
      return StatusText(item);
    default:
      return {};
  }
}

bool QueueItems::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kColumnFile || role != Qt::CheckStateRole) {
    return false;
  }
  const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
  Update(index.row(), [checked](QueueItem& item) { item.checked = checked; });
  return true;
}

Qt::ItemFlags QueueItems::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (index.column() == kColumnFile) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant QueueItems::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnCount) {
    return {};
  }
  return QString::fromLatin1(kHeadings[section]);
}

// destinationChild is the row to insert before, counted before the move, and Count() means the
// bottom.
bool QueueItems::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                          const QModelIndex& destinationParent, int destinationChild) {
  // Places from sourceRow to sourceRow + count would leave the rows where they are, and
  // beginMoveRows does not accept them: rows 1 and 2 cannot go to 1, 2 or 3.
  if (sourceParent.isValid() || destinationParent.isValid() || count < 1 || sourceRow < 0 ||
      sourceRow + count > Count() || destinationChild < 0 || destinationChild > Count() ||
      (destinationChild >= sourceRow && destinationChild <= sourceRow + count)) {
    return false;
  }
  beginMoveRows({}, sourceRow, sourceRow + count - 1, {}, destinationChild);
  const auto first = m_items.begin() + sourceRow;
  const auto last = first + count;
  const auto to = m_items.begin() + destinationChild;
  // Moving up, A B C D with row 3 sent to 1 becomes A D B C. Moving down, row 0 sent to 3 gives B
  // C A D: the block ends just before the old row 3.
  if (destinationChild < sourceRow) {
    std::rotate(to, first, last);
  } else {
    std::rotate(first, last, to);
  }
  endMoveRows();
  return true;
}
