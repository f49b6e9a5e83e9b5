// The file list: its rows as the user adds, checks and deletes them, and
// as the conversion queue reads and marks them.
#include <QFileDialog>
#include <QMenuBar>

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

namespace {

const char* const kOpenFilter =
    "Media File (*.avi *.mpg *.flv *.wmv *.rm *.ram *.rmvb *.mov *.vob *.mp4 *.m4v *.mkv *.webm "
    "*.ogv *.mpeg *.ts *.m2ts *.mts *.3gp *.asf *.divx *.m2v);;"
    "AVI File (*.avi);;MPG File (*.mpg);;WMV File (*.wmv);;"
    "Real Player file (*.rm *.ram *.rmvb);;QuickTime file (*.mov);;DVD file (*.vob);;"
    "MP4 file (*.mp4 *.m4v);;FLV file (*.flv);;QRF File (*.qrf);;All (*.*)";

}  // namespace

void CMainDialog::OnAddFiles() {
  const QStringList paths =
      QFileDialog::getOpenFileNames(this, QString(), QString(), QString::fromLatin1(kOpenFilter));
  AddFiles(paths);
}

void CMainDialog::AddFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    bool present = false;
    for (int row = 0; row < m_listItems->GetItemCount() && !present; ++row) {
      present = m_listItems->GetItemText(row, kColumnFile) == path;
    }
    if (present) continue;
    m_listItems->InsertItem(0, path);
    m_listItems->SetCheck(0, true);
  }
}

void CMainDialog::ForgetPreviewPicture() {
  ReplacePreviewBitmap(0);
  m_previewSurface->Clear();
  update();
  // Repainted as it stands: a nudge by key presses would scroll it sideways.
  m_listItems->viewport()->update();
}

void CMainDialog::OnDeleteChecked() {
  for (int row = m_listItems->GetItemCount() - 1; row >= 0; --row) {
    if (m_listItems->GetCheck(row)) m_listItems->DeleteItem(row);
  }
  ForgetPreviewPicture();
  m_queue.OnRowsDeleted();
}

void CMainDialog::OnDeleteAll() {
  m_queue.OnDeletingAll();
  m_listItems->DeleteAllItems();
  ForgetPreviewPicture();
}

void CMainDialog::CheckRows(bool check, bool highlightedOnly) {
  for (int row = m_listItems->GetItemCount() - 1; row >= 0; --row) {
    if (!highlightedOnly || m_listItems->IsSelected(row)) m_listItems->SetCheck(row, check);
  }
}

void CMainDialog::OnShowListMenu(const QPoint& screenPosition) {
  QMenu menu(this);
  const auto item = [this, &menu](const char* text, int id, auto slot) {
    AddMenuCommand(&menu, text, id, this, slot);
  };
  item("&Add", ids::kListAdd, &CMainDialog::OnAddFiles);
  menu.addSeparator();
  item("&Delete", ids::kListDelete, &CMainDialog::OnDeleteChecked);
  item("De&lete All", ids::kListDeleteAll, &CMainDialog::OnDeleteAll);
  menu.addSeparator();
  item("&Select", ids::kListSelect, [this] { CheckRows(true, true); });
  item("S&elete all", ids::kListSelectAll, [this] { CheckRows(true, false); });
  menu.addSeparator();
  item("Desele&ct", ids::kListDeselect, [this] { CheckRows(false, true); });
  item("Deselec&t all", ids::kListDeselectAll, [this] { CheckRows(false, false); });
  menu.setPalette(m_menuBar->palette());
  menu.exec(screenPosition);
}

void CMainDialog::OnListKeyDown(int key) {
  if (key == Qt::Key_Insert) OnAddFiles();
  if (key == Qt::Key_Delete) OnDeleteChecked();
}

void CMainDialog::OnConvertStop() { m_queue.OnConvertStop(); }

void CMainDialog::SetConvertLook(bool converting) {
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

void CMainDialog::SetItemTimes(int row, int start, int end) {
  m_listItems->SetItemText(row, kColumnStart, FormatItemTime(start));
  m_listItems->SetItemText(row, kColumnEnd, FormatItemTime(end));
}

bool CMainDialog::GetItemTimes(int row, int& start, int& end) const {
  start = 0;
  end = 0;
  if (row < 0 || row >= m_listItems->GetItemCount()) return false;
  return ParseItemTime(m_listItems->GetItemText(row, kColumnStart), start) &&
         ParseItemTime(m_listItems->GetItemText(row, kColumnEnd), end);
}

int CMainDialog::GetItemCount() const { return m_listItems->GetItemCount(); }

QString CMainDialog::GetItemText(int row, int column) const {
  return m_listItems->GetItemText(row, column);
}

void CMainDialog::SetItemText(int row, int column, const QString& text) {
  m_listItems->SetItemText(row, column, text);
}

void CMainDialog::SetItemToolTip(int row, int column, const QString& text) {
  if (QTableWidgetItem* cell = m_listItems->item(row, column)) cell->setToolTip(text);
}

bool CMainDialog::GetCheck(int row) const { return m_listItems->GetCheck(row); }

void CMainDialog::SetCheck(int row, bool checked) { m_listItems->SetCheck(row, checked); }

int CMainDialog::GetFocusedItem() const { return m_listItems->GetFocusedItem(); }

bool CMainDialog::RatesChosen() const {
  return SelectedFrameRate() >= 1 && SelectedGraphicRate() >= 1;
}

bool CMainDialog::WholeSourceSelected() const {
  return m_Slider->GetSelectionEnd() == m_Slider->GetRangeMax();
}

void CMainDialog::ReplacePreviewBitmap(QrfBitmap bitmap) {
  platform::DeleteHostBitmap(m_hPreviewBitmap);
  m_hPreviewBitmap = bitmap;
}

void CMainDialog::OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap) {
  ReplacePreviewBitmap(static_cast<QrfBitmap>(bitmap));
  const std::uint32_t shown = m_queue.OnTranscodeProgress(percent);
  m_StaticProgress->SetPos(shown);
  if (shown == 100) ReplacePreviewBitmap(0);
  DrawPreview();
}
