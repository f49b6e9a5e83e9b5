// The file list's rows as data: each source, what became of it and the part
// of it to convert. The conversion queue owns them; the skinned list only
// shows them, and follows their signals.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

enum class ItemStatus { None, Converting, Finished, Cancelled, Failed };

// Trim points, in whole seconds of the source.
struct ItemRange {
  int start = 0;
  int end = 0;
};

struct QueueItem {
  QString source;
  bool checked = true;
  // None until the source was opened or trimmed.
  std::optional<ItemRange> range;
  // The source's length as read when it was added, shown until it is opened.
  std::optional<int> probedSeconds;
  // False: the job runs to the source's very end, past its last whole
  // second, whatever the range's end says.
  bool endSetByUser = false;
  ItemStatus status = ItemStatus::None;
  // While Failed: the library's result code (0 for a refusal of our own)
  // and the words the Status column shows.
  std::intptr_t failureCode = 0;
  QString failureText;
  // While Finished: how much of the file was smoothed to fit.
  std::int64_t smoothedMilliseconds = 0;
  // The file the row's last conversion wrote, once it finished.
  QString written;
  std::optional<qint64> writtenKilobytes;
  // Rows move as others are added and deleted; an item keeps its id.
  std::uint64_t id = 0;

  void Fail(std::intptr_t code, const QString& text);
  // The end a job of this item runs to: none for the source's very end.
  std::optional<std::int64_t> JobEndSeconds() const;
};

class QueueItems : public QObject {
  Q_OBJECT
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  const QueueItem& At(int row) const { return m_items.at(static_cast<std::size_t>(row)); }
  // -1 when no row holds it.
  int RowOf(std::uint64_t id) const;
  // File names are compared as the file system does: exactly.
  bool Contains(const QString& source) const;

  // A new checked row on top.
  void AddOnTop(const QString& source);
  template <typename Change>
  void Update(int row, Change&& change) {
    change(m_items.at(static_cast<std::size_t>(row)));
    emit Changed(row);
  }
  void Remove(int row);
  void Clear();

 signals:
  void Added(int row);
  void Changed(int row);
  void Removed(int row);
  void Cleared();

 private:
  std::vector<QueueItem> m_items;
  std::uint64_t m_nextId = 1;
};
