// The file list: the queue's items as the user adds, checks and deletes
// them, and the skinned list that shows them.
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <algorithm>

#include "control_ids.h"
#include "item_times.h"
#include "list_columns.h"
#include "main_dialog.h"
#include "menu_command.h"
#include "platform/bitmap.h"
#include "preview_surface.h"
#include "skin/skin_button.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_static.h"
#include "status_texts.h"

namespace {

// The video files the file dialog offers first; a folder added adds these.
const char* const kVideoPatterns =
    "*.avi *.mpg *.flv *.wmv *.rm *.ram *.rmvb *.mov *.vob *.mp4 *.m4v *.mkv *.webm "
    "*.ogv *.mpeg *.ts *.m2ts *.mts *.3gp *.asf *.divx *.m2v";

// Entries are joined by ";;", and %1 takes the whole pattern list, so the first entry matches the
// same extensions that a folder scan does.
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
  // The patterns are one string parted by spaces; split, "*.avi *.mpg" gives two name filters for
  // the iterator.
  const QStringList patterns =
      QString::fromLatin1(kVideoPatterns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList found;
  QDirIterator it(folder, patterns, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  // The iterator promises no order of its own. Whole paths are compared without case, so
  // "/v/a.avi" comes before "/v/B.avi", and subfolders sort in among the files.
  std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return found;
}

}  // namespace

void CMainDialog::OnAddFiles() {
  // A cancelled dialog gives an empty list, for which AddFiles adds nothing.
  const QStringList paths = QFileDialog::getOpenFileNames(this, QString(), QString(), OpenFilter());
  AddFiles(paths);
}

void CMainDialog::OnAddFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this);
  // An empty path means that the dialog was cancelled; nothing is scanned and no notice appears.
  if (!folder.isEmpty()) AddFolder(folder);
}

void CMainDialog::AddFolder(const QString& folder) {
  // Zero covers both a folder without videos and one whose videos are all listed already, hence
  // "new" in the text.
  if (AddFiles({folder}) == 0) {
    m_StaticProgress->SetText(QStringLiteral("No new video files in ") + QDir(folder).dirName());
  }
}

int CMainDialog::AddFiles(const QStringList& paths) {
  // The result is the growth of the list, so skipped paths do not count: with 3 rows and three
  // paths, one of them listed, it is 5 - 3 = 2.
  const int before = Items().Count();
  const auto add = [this](const QString& path) {
    if (!Items().Contains(path)) Items().Append(path);
  };
  for (const QString& path : paths) {
    // What is not a folder is added as given, whatever its extension; the video patterns filter
    // only what is found inside folders.
    if (!QFileInfo(path).isDir()) {
      add(path);
      continue;
    }
    // Found paths begin with the folder as it was written; cleaning drops doubled slashes and "."
    // parts, so "/v//a.avi" is looked up and listed as "/v/a.avi".
    for (const QString& video : VideoFilesIn(path)) add(QDir::cleanPath(video));
  }
  return Items().Count() - before;
}

void CMainDialog::ConnectItems() {
  // Each inserted row is probed, whichever command added it. Both first and last belong to the
  // range. The id goes along rather than the row, as rows can shift before the answer comes.
  connect(&Items(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
              m_prober.Probe(Items().At(row).id, Items().At(row).source);
          });
  connect(&m_prober, &DurationProber::Probed, this, [this](std::uint64_t id, int tenths) {
    // The row may have moved or gone while its file was read.
    if (const int row = Items().RowOf(id); row >= 0) {
      Items().Update(row, [tenths](QueueItem& item) { item.probedTenths = tenths; });
    }
  });
}

void CMainDialog::ForgetPreviewPicture() {
  // Releases the held picture before the surface is cleared, so a deleted row's picture cannot be
  // drawn again.
  ReplacePreviewBitmap(0);
  m_previewSurface->Clear();
  update();
  // Repainted as it stands: a nudge by key presses would scroll it sideways.
  m_listItems->viewport()->update();
}

void CMainDialog::OnDeleteChecked() {
  // Runs from the last row up, because removing a row moves the later ones down by one: going
  // forwards with rows 1 and 2 checked, removing 1 would put the other at 1 and the loop would
  // step past it.
  for (int row = Items().Count() - 1; row >= 0; --row) {
    if (Items().At(row).checked) Items().Remove(row);
  }
  ForgetPreviewPicture();
}

void CMainDialog::OnDeleteAll() {
  Items().Clear();
  ForgetPreviewPicture();
}

void CMainDialog::CheckRows(bool check, bool highlightedOnly) {
  for (int row = Items().Count() - 1; row >= 0; --row) {
    // With highlightedOnly false every row is set; otherwise rows outside the highlight keep their
    // check marks.
    if (!highlightedOnly || m_listItems->IsSelected(row)) {
      Items().Update(row, [check](QueueItem& item) { item.checked = check; });
    }
  }
}

void CMainDialog::OnShowListMenu(const QPoint& screenPosition) {
  QMenu menu(this);
  // Ties each entry to this window as receiver; the slot may be a method or a lambda.
  const auto item = [this, &menu](const char* text, int id, auto slot) {
    AddMenuCommand(&menu, text, id, this, slot);
  };
  item("&Add", ids::kListAdd, &CMainDialog::OnAddFiles);
  menu.addSeparator();
  item("&Delete", ids::kListDelete, &CMainDialog::OnDeleteChecked);
  item("De&lete All", ids::kListDeleteAll, &CMainDialog::OnDeleteAll);
  menu.addSeparator();
  item("&Select", ids::kListSelect, [this] { CheckRows(true, true); });
  item("S&elect all", ids::kListSelectAll, [this] { CheckRows(true, false); });
  menu.addSeparator();
  item("Desele&ct", ids::kListDeselect, [this] { CheckRows(false, true); });
  item("Deselec&t all", ids::kListDeselectAll, [this] { CheckRows(false, false); });
  // Taken from the menu bar each time the menu opens, so both show the same colours.
  menu.setPalette(m_menuBar->palette());
  menu.exec(screenPosition);
}

void CMainDialog::OnListKeyDown(int key) {
  if (key == Qt::Key_Insert) OnAddFiles();
}

void CMainDialog::OnConvertStop() { m_queue.OnConvertStop(); }

void CMainDialog::SetConvertLook(bool converting) {
  // The one button both starts and stops, so its text and pictures follow the state, while exactly
  // one of the two menu entries is enabled.
  m_btnTransItem->setText(converting ? QStringLiteral("Stop") : QStringLiteral("Transform"));
  m_btnTransItem->LoadBitmapSet(converting ? "CvtEnd" : "Convert");
  m_actConvert->setEnabled(!converting);
  m_actStop->setEnabled(converting);
}

void CMainDialog::SetTrimControlsEnabled(bool enabled) {
  m_btnSetAsStart->setEnabled(enabled);
  m_btnSetAsEnd->setEnabled(enabled);
  m_Slider->setEnabled(enabled);
  m_StaticPlayGround->update();
}

int CMainDialog::GetFocusedItem() const { return m_listItems->GetFocusedItem(); }

bool CMainDialog::RatesChosen() const {
  return SelectedFrameRate() >= 1 && SelectedGraphicRate() >= 1;
}

// Takes ownership of the new picture and deletes the old one, so at most one is held. Passing the
// handle already held would leave a deleted one in the member; 0 leaves none.
void CMainDialog::ReplacePreviewBitmap(QrfBitmap bitmap) {
  platform::DeleteHostBitmap(m_hPreviewBitmap);
  m_hPreviewBitmap = bitmap;
}

void CMainDialog::OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap) {
  ReplacePreviewBitmap(static_cast<QrfBitmap>(bitmap));
  // The bar follows the percentage the queue returns, not the raw one from the message.
  const std::uint32_t shown = m_queue.OnTranscodeProgress(percent);
  m_StaticProgress->SetPos(shown);
  // At 100 the file counts among those done.
  if (m_batchRunning && shown < 100) ShowBatchProgress(shown / 100.0);
  // The file is finished, so its last picture is dropped before DrawPreview runs.
  if (shown == 100) ReplacePreviewBitmap(0);
  DrawPreview();
}
