// Still pictures of the focused row's source, and its trim points.
#include <QCursor>
#include <QImage>
#include <QToolTip>

#include "item_times.h"
#include "library_calls.h"
#include "main_dialog.h"
#include "options/trim_time.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "preview_placement.h"
#include "preview_surface.h"
#include "program_globals.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_slider_ctrl.h"
#include "status_texts.h"

QrfBitmap CMainDialog::PreviewAt(int tenths) {
  // The picture as the queue's next job would make it: its rotation, mirror
  // and fit. "Full screen" shows the region of the target's shape it keeps,
  // as large as the preview rectangle allows.
  TranscodeParams block{};
  FillTranscodeParams(block, QueueItem{});
  QRect box = m_rcPreview;
  std::int32_t mirror = block.mirror;
  if (!block.fitWhole) {
    box = PreviewPlacement(block.targetWidth, block.targetHeight, m_rcPreview);
    mirror |= QRF_PREVIEW_FILL_BOX;
  }
  const platform::HostDC dc = platform::GetHostDC(m_hostWindow);
  const QrfBitmap bitmap = m_library.Preview(tenths * options::kUnitsPerTenth, dc, box.width(),
                                             box.height(), block.rotation, mirror);
  platform::ReleaseHostDC(m_hostWindow, dc);
  return bitmap;
}

void CMainDialog::OnItemShown() {
  if (m_queue.IsConverting()) return;
  const int row = m_listItems->GetFocusedItem();
  if (row < 0) return;
  ReplacePreviewBitmap(0);
  const QString source = Items().At(row).source;
  m_StaticProgress->SetRange(0, 100);
  m_StaticProgress->SetPos(0);
  std::int64_t duration = 0;
  const std::int32_t result = m_library.NewTranscoder(
      m_hostWindow, reinterpret_cast<const char16_t*>(source.utf16()), u"", &duration);
  m_bClearPreview = true;
  if (!SourceUsable(result)) {
    // No picture of the row shown before stays as if it were this one's.
    ForgetPreviewPicture();
    Items().Update(row, [result](QueueItem& item) {
      item.range.reset();
      item.endSetByUser = false;
      item.Fail(result, OpenErrorText(result));
    });
    return;
  }
  const int tenths = static_cast<int>(options::TenthsOf(duration));
  // What became of the row's last conversion stays in view.
  Items().Update(row, [tenths](QueueItem& item) {
    if (!item.range) item.range = ItemRange{0, tenths};
  });
  m_Slider->SetRangeAndSelection(0, tenths);
  m_Slider->SetTicFreq((tenths + 4) / 5);
  const auto [start, end] = *Items().At(row).range;
  m_Slider->SetSelection(start, end);
  m_Slider->SetPos(start);
  ShowSliderTime();
  ReplacePreviewBitmap(PreviewAt(start));
  DrawPreview();
}

void CMainDialog::RefreshPreview() {
  // While a job runs the library makes no previews, and its progress
  // pictures hold the area.
  if (m_queue.IsConverting() || m_listItems->GetFocusedItem() < 0) return;
  const int position = m_Slider->GetPos();
  ReplacePreviewBitmap(0);
  ReplacePreviewBitmap(PreviewAt(position));
  // A new fit or size may leave the picture smaller than the last one.
  m_bClearPreview = true;
  DrawPreview();
}

void CMainDialog::OnSliderScrolled() {
  ShowSliderTime();
  RefreshPreview();
}

void CMainDialog::ShowSliderTime() {
  const QString time = FormatItemTime(m_Slider->GetPos());
  m_Slider->setToolTip(time);
  if (m_Slider->isSliderDown()) QToolTip::showText(QCursor::pos(), time, m_Slider);
}

void CMainDialog::OnSetAsStart() {
  const int row = m_listItems->GetFocusedItem();
  if (row < 0) return;
  const int position = m_Slider->GetPos();
  const int end = m_Slider->GetSelectionEnd();
  if (position < end || end == 0) m_Slider->SetSelection(position, end);
  StoreTrimPoints(row);
}

void CMainDialog::OnSetAsEnd() {
  const int row = m_listItems->GetFocusedItem();
  if (row < 0) return;
  const int position = m_Slider->GetPos();
  const int start = m_Slider->GetSelectionStart();
  if (position > start || start == 0) m_Slider->SetSelection(start, position);
  StoreTrimPoints(row);
}

void CMainDialog::StoreTrimPoints(int row) {
  const ItemRange range{m_Slider->GetSelectionStart(), m_Slider->GetSelectionEnd()};
  // An end at the slider's end cuts nothing: the job runs to the source's
  // very end.
  const bool endSet = range.end < m_Slider->GetRangeMax();
  Items().Update(row, [range, endSet](QueueItem& item) {
    item.range = range;
    item.endSetByUser = endSet;
  });
}

void CMainDialog::DrawPreview() {
  if (m_hPreviewBitmap == 0) return;
  if (m_bClearPreview) {
    m_bClearPreview = false;
    m_previewSurface->FillBlack();
  }
  const platform::HostBitmapView view = platform::ViewHostBitmap(m_hPreviewBitmap);
  if (view.pixels == nullptr) return;
  const QImage picture(reinterpret_cast<const uchar*>(view.pixels), view.width, view.height,
                       view.width * 4, QImage::Format_RGB32);
  m_previewSurface->DrawPicture(picture, PreviewPlacement(view.width, view.height, m_rcPreview));
}
