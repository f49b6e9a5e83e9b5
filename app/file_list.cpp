// The file list: the queue's items as the user adds, checks and deletes
// them, and the skinned list that shows them.
#include "file_list.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>

#include "control_ids.h"
#include "list_columns.h"
#include "menu_command.h"
#include "queue_items.h"
#include "skin/skin_list_ctrl.h"
#include "sound_track_menu.h"

namespace {

// The video files the file dialog offers first; a folder added adds these.
const char* const kVideoPatterns =
    "*.avi *.mpg *.flv *.wmv *.rm *.ram *.rmvb *.mov *.vob *.mp4 *.m4v *.mkv *.webm "
    "*.ogv *.mpeg *.ts *.m2ts *.mts *.3gp *.asf *.divx *.m2v";

QString OpenFilter() {
  return QStringLiteral("Media File (%1);;").arg(QLatin1String(kVideoPatterns)) +
         QStringLiteral(
             "AVI File (*.avi);;MPG File (*.mpg);;WMV File (*.wmv);;"
             "Real Player file (*.rm *.ram *.rmvb);;QuickTime file (*.mov);;DVD file (*.vob);;"
             "MP4 file (*.mp4 *.m4v);;FLV file (*.flv);;QRF File (*.qrf);;All (*.*)");
}

// The folder's video files and those of its subfolders, in name order so a
// folder always lands the same way. Extensions match in any case, as
// cameras write them in capitals.
QStringList VideoFilesIn(const QString& folder) {
  const QStringList patterns =
      QString::fromLatin1(kVideoPatterns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList found;
  QDirIterator it(folder, patterns, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return found;
}

}  // namespace

FileList::FileList(QueueItems& items, CSkinListCtrl* list, QObject* parent)
    : QObject(parent), m_items(items), m_list(list) {
  m_list->setModel(&m_items);
  // 60 pixels hold a time in an 8-point font; a larger one needs more.
  const int timeWidth = std::max(60, m_list->fontMetrics().horizontalAdvance("0:00:00.0") + 14);
  for (const auto& [column, width] :
       {std::pair{kColumnFile, 250}, std::pair{kColumnStart, timeWidth},
        std::pair{kColumnEnd, timeWidth}, std::pair{kColumnSize, 80},
        std::pair{kColumnStatus, 250}}) {
    m_list->setColumnWidth(column, width);
  }
  // A long name keeps its extension, a long status its last words.
  m_list->setTextElideMode(Qt::ElideMiddle);
  connect(m_list, &CSkinListCtrl::KeyDown, this, [this](int key) {
    if (key == Qt::Key_Insert) OnAddFiles();
  });
  connect(m_list, &CSkinListCtrl::FilesDropped, this, &FileList::AddFiles);
  connect(&m_items, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
              m_prober.Probe(m_items.At(row).id, m_items.At(row).source);
          });
  connect(&m_prober, &MediaProber::Probed, this,
          [this](std::uint64_t id, const ProbedMedia& media) {
            // The row may have moved or gone while its file was read.
            if (const int row = m_items.RowOf(id); row >= 0) {
              m_items.Update(row, [&media](QueueItem& item) {
                item.probedTenths = media.tenths;
                item.soundTracks = media.soundTracks;
              });
            }
          });
}

void FileList::OnAddFiles() {
  AddFiles(QFileDialog::getOpenFileNames(m_list->window(), QString(), QString(), OpenFilter()));
}

void FileList::OnAddFolder() {
  const QString folder = QFileDialog::getExistingDirectory(m_list->window());
  if (!folder.isEmpty()) AddFolder(folder);
}

void FileList::AddFolder(const QString& folder) {
  if (AddFiles({folder}) == 0)
    emit Notice(QStringLiteral("No new video files in ") + QDir(folder).dirName());
}

int FileList::AddFiles(const QStringList& paths) {
  const int before = m_items.Count();
  const auto add = [this](const QString& path) {
    if (!m_items.Contains(path)) m_items.Append(path);
  };
  for (const QString& path : paths) {
    if (!QFileInfo(path).isDir()) {
      add(path);
      continue;
    }
    for (const QString& video : VideoFilesIn(path)) add(QDir::cleanPath(video));
  }
  return m_items.Count() - before;
}

void FileList::AfterDeleting() {
  emit RowsDeleted();
  // Repainted as it stands: a nudge by key presses would scroll it sideways.
  m_list->viewport()->update();
}

void FileList::DeleteChecked() {
  for (int row = m_items.Count() - 1; row >= 0; --row) {
    if (m_items.At(row).checked) m_items.Remove(row);
  }
  AfterDeleting();
}

void FileList::DeleteSelected() {
  for (int row = m_items.Count() - 1; row >= 0; --row) {
    if (m_list->IsSelected(row)) m_items.Remove(row);
  }
  AfterDeleting();
}

void FileList::DeleteAll() {
  m_items.Clear();
  AfterDeleting();
}

void FileList::CheckRows(bool check, bool highlightedOnly) {
  for (int row = m_items.Count() - 1; row >= 0; --row) {
    if (!highlightedOnly || m_list->IsSelected(row)) {
      m_items.Update(row, [check](QueueItem& item) { item.checked = check; });
    }
  }
}

void FileList::ShowMenu(const QPoint& screenPosition, const QPalette& colours) {
  QMenu menu(m_list);
  const auto item = [this, &menu](const char* text, int id, auto slot) {
    AddMenuCommand(&menu, text, id, this, slot);
  };
  item("&Add", ids::kListAdd, &FileList::OnAddFiles);
  menu.addSeparator();
  item("&Delete", ids::kListDelete, &FileList::DeleteChecked);
  item("De&lete All", ids::kListDeleteAll, &FileList::DeleteAll);
  menu.addSeparator();
  item("&Select", ids::kListSelect, [this] { CheckRows(true, true); });
  item("S&elect all", ids::kListSelectAll, [this] { CheckRows(true, false); });
  menu.addSeparator();
  item("Desele&ct", ids::kListDeselect, [this] { CheckRows(false, true); });
  item("Deselec&t all", ids::kListDeselectAll, [this] { CheckRows(false, false); });
  menu.addSeparator();
  AddSoundTrackMenu(&menu, m_items,
                    m_list->rowAt(m_list->viewport()->mapFromGlobal(screenPosition).y()));
  menu.setPalette(colours);
  menu.exec(screenPosition);
}
