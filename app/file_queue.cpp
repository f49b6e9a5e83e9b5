// The file list and the conversion queue: the checked rows are the queue,
// converted one at a time from the top.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QThread>

#include "control_ids.h"
#include "destination_name.h"
#include "item_times.h"
#include "library_calls.h"
#include "list_columns.h"
#include "main_dialog.h"
#include "options/transcoding_options.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "preview_surface.h"
#include "program_globals.h"
#include "skin/skin_button.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_static.h"
#include "skin/window_message.h"
#include "status_texts.h"

namespace {

const char* const kOpenFilter =
    "Media File (*.avi *.mpg *.flv *.wmv *.rm *.ram *.rmvb *.mov *.vob *.mp4 *.m4v *.mkv *.webm "
    "*.ogv *.mpeg *.ts *.m2ts *.mts *.3gp *.asf *.divx *.m2v);;"
    "AVI File (*.avi);;MPG File (*.mpg);;WMV File (*.wmv);;"
    "Real Player file (*.rm *.ram *.rmvb);;QuickTime file (*.mov);;DVD file (*.vob);;"
    "MP4 file (*.mp4 *.m4v);;FLV file (*.flv);;QRF File (*.qrf);;All (*.*)";

const char16_t* Utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

}  // namespace

void CMainDialog::OnAddFiles() {
  const QStringList paths = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                          QString::fromLatin1(kOpenFilter));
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
  // A report view takes sideways keys as a nudge to repaint its columns.
  QCoreApplication::postEvent(m_listItems, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
  QCoreApplication::postEvent(m_listItems, new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
}

void CMainDialog::OnDeleteChecked() {
  for (int row = m_listItems->GetItemCount() - 1; row >= 0; --row) {
    if (m_listItems->GetCheck(row)) m_listItems->DeleteItem(row);
  }
  ForgetPreviewPicture();
  if (!m_bConverting) return;
  if (FindCurrentItem() < 0) {
    StopConversion();
    m_bRestartAfterStop = true;
  } else {
    m_bRestartAfterStop = false;
  }
}

void CMainDialog::OnDeleteAll() {
  if (m_bConverting) StopConversion();
  m_listItems->DeleteAllItems();
  ForgetPreviewPicture();
}

void CMainDialog::CheckRows(bool check, bool highlightedOnly) {
  for (int row = m_listItems->GetItemCount() - 1; row >= 0; --row) {
    if (!highlightedOnly || m_listItems->IsSelected(row)) m_listItems->SetCheck(row, check);
  }
}

void CMainDialog::OnShowListMenu(int x, int y) {
  QMenu menu(this);
  const auto item = [this, &menu](const char* text, int id) {
    connect(menu.addAction(QString::fromLatin1(text)), &QAction::triggered, this,
            [this, id] { OnCommand(id); });
  };
  item("&Add", ids::kListAdd);
  menu.addSeparator();
  item("&Delete", ids::kListDelete);
  item("De&lete All", ids::kListDeleteAll);
  menu.addSeparator();
  item("&Select", ids::kListSelect);
  item("S&elete all", ids::kListSelectAll);
  menu.addSeparator();
  item("Desele&ct", ids::kListDeselect);
  item("Deselec&t all", ids::kListDeselectAll);
  menu.exec(QPoint(x, y));
}

void CMainDialog::OnListKeyDown(int key) {
  if (key == Qt::Key_Insert) OnAddFiles();
  if (key == Qt::Key_Delete) OnDeleteChecked();
}

void CMainDialog::OnConvertStop() {
  if (m_bConverting) {
    StopConversion();
  } else {
    StartConversion();
  }
}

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

void CMainDialog::StartConversion() {
  SetConvertLook(true);
  SetTrimControlsEnabled(false);
  m_bConverting = false;
  m_bStopRequested = false;
  PostWindowMessage(this, WM_CONVERT_NEXT);
}

void CMainDialog::StopConversion() {
  SetConvertLook(false);
  SetTrimControlsEnabled(true);
  if (!m_bConverting) return;
  if (const int row = FindCurrentItem(); row >= 0) {
    m_listItems->SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusCancel));
  }
  m_library.StopTranscode();
  m_bStopRequested = true;
}

int CMainDialog::FindCurrentItem() const {
  // File names are compared as the file system does: exactly.
  for (int row = 0; row < m_listItems->GetItemCount(); ++row) {
    if (m_listItems->GetItemText(row, kColumnFile) == m_strCurSource) return row;
  }
  return -1;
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

void CMainDialog::OnConvertNext() {
  for (int row = 0; row < m_listItems->GetItemCount(); ++row) {
    if (!m_listItems->GetCheck(row)) continue;
    // Refused before the source is opened, which would delete an older
    // destination of the same name.
    if (SelectedFrameRate() < 1 || SelectedGraphicRate() < 1) {
      m_listItems->SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusNoRates));
      continue;
    }
    const QString source = m_listItems->GetItemText(row, kColumnFile);
    const QString destination = DestinationFor(g_strOutputFolder, source);
    std::int64_t duration = 0;
    const std::int32_t result =
        m_library.NewTranscoder(m_hostWindow, Utf16(source), Utf16(destination), &duration);
    if (const int settle = options::ReadConversionReadyTime(g_strConfigPath); settle > 0) {
      QThread::msleep(static_cast<unsigned long>(settle));
    }
    m_bClearPreview = true;
    if (result != 0) {
      m_listItems->SetItemText(row, kColumnStatus, OpenErrorText(result));
      continue;
    }
    m_listItems->SetItemText(row, kColumnStatus, QString());
    int start = 0;
    int end = 0;
    if (!GetItemTimes(row, start, end)) {
      SetItemTimes(row, 0, static_cast<int>(duration / kUnitsPerSecond));
    }
    TranscodeParams block;
    FillTranscodeParams(block, row);
    if (m_Slider->GetSelectionEnd() == m_Slider->GetRangeMax()) block.endTime = duration;
    block.hostDC = platform::GetHostDC(m_hostWindow);
    m_bConverting = true;
    m_strCurSource = source;
    m_strCurDest = destination;
    if (m_library.Transcode(block) == 0) {
      // Nothing will ever report on this file: do not wait for it.
      platform::ReleaseHostDC(m_hostWindow, block.hostDC);
      m_bConverting = false;
      m_listItems->SetItemText(row, kColumnStatus, FailureText(FAIL_RESULT, QRF_E_FAIL));
      continue;
    }
    m_listItems->SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusConverting));
    return;
  }
  StopConversion();
}

void CMainDialog::ReplacePreviewBitmap(QrfBitmap bitmap) {
  platform::DeleteHostBitmap(m_hPreviewBitmap);
  m_hPreviewBitmap = bitmap;
}

void CMainDialog::OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap) {
  const std::uint32_t shown = std::min<std::uint32_t>(static_cast<std::uint32_t>(percent), 100);
  m_StaticProgress->SetPos(shown);
  ReplacePreviewBitmap(static_cast<QrfBitmap>(bitmap));
  if (shown == 100) {
    ReplacePreviewBitmap(0);
    m_bConverting = false;
    if (!m_bStopRequested) {
      PostWindowMessage(this, WM_CONVERT_NEXT);
      if (const int row = FindCurrentItem(); row >= 0) {
        QFile written(m_strCurDest);
        if (written.open(QIODevice::ReadOnly)) {
          m_listItems->SetItemText(row, kColumnSize,
                                   QString::asprintf("%d", static_cast<int>(written.size() / 1024)));
        }
        m_listItems->SetCheck(row, false);
        if (m_listItems->GetItemText(row, kColumnStatus) == QLatin1String(kStatusConverting)) {
          m_listItems->SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusFinish));
        }
      }
    }
    if (m_bRestartAfterStop) {
      m_bRestartAfterStop = false;
      StartConversion();
    }
  }
  DrawPreview();
}

int CMainDialog::OnTranscodeFailed(std::uintptr_t kind, std::intptr_t code) {
  int row = FindCurrentItem();
  if (row < 0) row = m_listItems->GetFocusedItem();
  if (row < 0) return -1;
  m_listItems->SetItemText(row, kColumnStatus, FailureText(kind, code));
  return 0;
}
