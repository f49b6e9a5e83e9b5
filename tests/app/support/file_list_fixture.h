// The file list part alone: its rows, the skinned list that shows them,
// and what it says, with no window and no queue.
#pragma once

#include <QString>
#include <QStringList>

#include "file_list.h"
#include "queue_items.h"
#include "skin/skin_list_ctrl.h"

class FileListFixture {
 public:
  FileListFixture();

  void AddRows(const QStringList& paths) { files.AddFiles(paths); }
  int Rows() const { return items.Count(); }
  QString Text(int row, int column) const;
  // The file's whole path, as hovering over its name shows it.
  QString Source(int row) const;
  bool Checked(int row) const { return items.At(row).checked; }
  void Check(int row, bool checked);
  void Select(int row);  // as a click on the row does

  QueueItems items;
  CSkinListCtrl list;
  FileList files;
  // Every Notice, in order.
  QStringList notices;
  // How many times RowsDeleted came.
  int deletions = 0;
};
