// The file list: adding files and folders, deleting and checking rows,
// reading each added file's length and sound tracks, and each row's choice
// of sound track. It changes the queue's items only; the
// skinned list is a view of them.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "media_probe.h"

class CSkinListCtrl;
class QPalette;
class QPoint;
class QueueItems;

class FileList : public QObject {
  Q_OBJECT
 public:
  // The list shows the items; dialogs open over the list's window.
  FileList(QueueItems& items, CSkinListCtrl* list, QObject* parent = nullptr);

  // A folder among the paths adds the video files inside it, not itself.
  // Paths already listed are skipped. Returns the number of rows added.
  int AddFiles(const QStringList& paths);
  // Says so when the folder brings no new rows.
  void AddFolder(const QString& folder);

  // The list's menu, in the given colours.
  void ShowMenu(const QPoint& screenPosition, const QPalette& colours);

 public slots:
  void OnAddFiles();
  // Adds the video files of a chosen folder.
  void OnAddFolder();
  // The Delete button and the list menu: the checked rows.
  void DeleteChecked();
  // The Delete key: the highlighted rows.
  void DeleteSelected();
  void DeleteAll();
  void CheckRows(bool check, bool highlightedOnly);

 signals:
  // The user deleted rows: no picture of one may stay in view.
  void RowsDeleted();
  // An action did nothing; the text says why.
  void Notice(const QString& text);

 private:
  void AfterDeleting();

  QueueItems& m_items;
  CSkinListCtrl* m_list;
  // Reads each added file's length and sound tracks apart from the window.
  MediaProber m_prober;
};
