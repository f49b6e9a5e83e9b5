// The file list's rows as data: each source, what became of it and the part
// of it to convert. The conversion queue owns them; the skinned list is a
// view of them, so the two cannot disagree.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "probe/sound_tracks.h"

enum class ItemStatus { None, Converting, Finished, Cancelled, Failed };

// Trim points, in tenths of a second of the source.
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
  std::optional<int> probedTenths;
  // As read when it was added; empty until then, and for a file without sound.
  std::vector<qrf::SoundTrack> soundTracks;
  // The row's choice: 0 the file's default sound track, N its Nth
  // (TranscodeParams::audioTrack).
  int audioTrack = 0;
  // False: the job runs to the source's very end, past its last tenth, whatever the range's end
  // says.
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
  // Rows move as others are added, deleted and dragged; an item keeps its id.
  std::uint64_t id = 0;

  void Fail(std::intptr_t code, const QString& text);
  // The end a job of this item runs to: none for the source's very end.
  std::optional<std::int64_t> JobEndTenths() const;
};

// Every change goes through the model's own signals: rows inserted, moved
// and removed, data changed, and a reset when all rows go at once.
class QueueItems : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int Count() const { return static_cast<int>(m_items.size()); }
  const QueueItem& At(int row) const { return m_items.at(static_cast<std::size_t>(row)); }
  // -1 when no row holds it.
  int RowOf(std::uint64_t id) const;
  // File names are compared as the file system does: exactly.
  bool Contains(const QString& source) const;

  // A new checked row at the bottom, so files land in the order chosen.
  void Append(const QString& source);
  template <typename Change>
  void Update(int row, Change&& change) {
    change(m_items.at(static_cast<std::size_t>(row)));
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  void Remove(int row);
  void Clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Only the check box is the user's to change.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                const QModelIndex& destinationParent, int destinationChild) override;

 private:
  std::vector<QueueItem> m_items;
  std::uint64_t m_nextId = 1;
};
