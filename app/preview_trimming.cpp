// Still pictures of the row the user picked, and its trim points.
#include "preview_trimming.h"

#include <QCursor>
#include <QImage>
#include <QToolTip>

#include "conversion_queue.h"
#include "item_times.h"
#include "library_calls.h"
#include "options/trim_time.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "preview_placement.h"
#include "preview_surface.h"
#include "program_settings.h"
#include "skin/skin_button.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_static.h"
#include "status_texts.h"

PreviewTrimming::PreviewTrimming(LibraryCalls& library, const ProgramSettings& settings,
                                 platform::HostWindow hostWindow, ConversionQueue& queue,
                                 PictureChoices choices, const PreviewControls& controls,
                                 QObject* parent)
    : QObject(parent),
      m_library(library),
      m_settings(settings),
      m_hostWindow(hostWindow),
      m_queue(queue),
      m_choices(std::move(choices)),
      m_controls(controls) {
  connect(m_controls.slider, &CSkinSliderCtrl::Scrolled, this, &PreviewTrimming::OnSliderScrolled);
  connect(m_controls.setAsStart, &QAbstractButton::clicked, this, &PreviewTrimming::SetAsStart);
  connect(m_controls.setAsEnd, &QAbstractButton::clicked, this, &PreviewTrimming::SetAsEnd);
  // The trim points stay as they are while files convert.
  connect(&m_queue, &ConversionQueue::RunningChanged, this,
          [this](bool running) { SetTrimControlsEnabled(!running); });
  // The job's first picture replaces the last one whole.
  connect(&m_queue, &ConversionQueue::SourceOpened, this, [this] { m_clearFirst = true; });
}

PreviewTrimming::~PreviewTrimming() { platform::DeleteHostBitmap(m_bitmap); }

void PreviewTrimming::SetArea(const QRect& area) {
  m_area = area;
  m_controls.surface->SetArea(area);
}

int PreviewTrimming::ShownRow() const { return m_queue.Items().RowOf(m_shownId); }

void PreviewTrimming::ReplaceBitmap(QrfBitmap bitmap) {
  platform::DeleteHostBitmap(m_bitmap);
  m_bitmap = bitmap;
}

QrfBitmap PreviewTrimming::PreviewAt(int tenths) {
  // The picture as the queue's next job would make it: its crop, rotation,
  // mirror and fit. "Full screen" shows the region of the target's shape it keeps,
  // as large as the preview rectangle allows.
  const TranscodeParams block = m_choices();
  QRect box = m_area;
  std::int32_t mirror = block.mirror;
  if (!block.fitWhole) {
    box = PreviewPlacement(block.targetWidth, block.targetHeight, m_area);
    mirror |= QRF_PREVIEW_FILL_BOX;
  }
  if (block.autoCrop) mirror |= QRF_PREVIEW_AUTO_CROP;
  const platform::HostDC dc = platform::GetHostDC(m_hostWindow);
  const QrfBitmap bitmap = m_library.Preview(tenths * options::kUnitsPerTenth, dc, box.width(),
                                             box.height(), block.rotation, mirror);
  platform::ReleaseHostDC(m_hostWindow, dc);
  return bitmap;
}

void PreviewTrimming::Show(int row) {
  if (m_queue.IsConverting() || row < 0) return;
  QueueItems& items = m_queue.Items();
  m_shownId = items.At(row).id;
  ReplaceBitmap(0);
  const QString source = items.At(row).source;
  emit SourceShown();
  std::int64_t duration = 0;
  const std::int32_t result = m_library.NewTranscoder(
      m_hostWindow, reinterpret_cast<const char16_t*>(source.utf16()), u"", &duration);
  m_clearFirst = true;
  if (!m_settings.SourceUsable(result)) {
    // No picture of the row shown before stays as if it were this one's.
    Forget();
    items.Update(row, [result](QueueItem& item) {
      item.range.reset();
      item.endSetByUser = false;
      item.Fail(result, OpenErrorText(result));
    });
    return;
  }
  const int tenths = static_cast<int>(options::TenthsOf(duration));
  // What became of the row's last conversion stays in view.
  items.Update(row, [tenths](QueueItem& item) {
    if (!item.range) item.range = ItemRange{0, tenths};
  });
  CSkinSliderCtrl* slider = m_controls.slider;
  slider->SetRangeAndSelection(0, tenths);
  slider->SetTicFreq((tenths + 4) / 5);
  const auto [start, end] = *items.At(row).range;
  slider->SetSelection(start, end);
  slider->SetPos(start);
  ShowSliderTime();
  ReplaceBitmap(PreviewAt(start));
  Draw();
}

void PreviewTrimming::Refresh() {
  // While a job runs the library makes no previews, and its progress
  // pictures hold the area.
  if (m_queue.IsConverting() || ShownRow() < 0) return;
  ReplaceBitmap(0);
  ReplaceBitmap(PreviewAt(m_controls.slider->GetPos()));
  // A new fit or size may leave the picture smaller than the last one.
  m_clearFirst = true;
  Draw();
}

void PreviewTrimming::OnSliderScrolled() {
  ShowSliderTime();
  Refresh();
}

void PreviewTrimming::ShowSliderTime() {
  CSkinSliderCtrl* slider = m_controls.slider;
  const QString time = FormatItemTime(slider->GetPos());
  slider->setToolTip(time);
  if (slider->isSliderDown()) QToolTip::showText(QCursor::pos(), time, slider);
}

void PreviewTrimming::SetAsStart() {
  const int row = ShownRow();
  if (row < 0) return;
  CSkinSliderCtrl* slider = m_controls.slider;
  const int position = slider->GetPos();
  const int end = slider->GetSelectionEnd();
  if (position < end || end == 0) slider->SetSelection(position, end);
  StoreTrimPoints(row);
}

void PreviewTrimming::SetAsEnd() {
  const int row = ShownRow();
  if (row < 0) return;
  CSkinSliderCtrl* slider = m_controls.slider;
  const int position = slider->GetPos();
  const int start = slider->GetSelectionStart();
  if (position > start || start == 0) slider->SetSelection(start, position);
  StoreTrimPoints(row);
}

void PreviewTrimming::StoreTrimPoints(int row) {
  CSkinSliderCtrl* slider = m_controls.slider;
  const ItemRange range{slider->GetSelectionStart(), slider->GetSelectionEnd()};
  // An end at the slider's end cuts nothing: the job runs to the source's
  // very end.
  const bool endSet = range.end < slider->GetRangeMax();
  m_queue.Items().Update(row, [range, endSet](QueueItem& item) {
    item.range = range;
    item.endSetByUser = endSet;
  });
}

void PreviewTrimming::Forget() {
  ReplaceBitmap(0);
  m_controls.surface->Clear();
}

void PreviewTrimming::SetTrimControlsEnabled(bool enabled) {
  m_controls.setAsStart->setEnabled(enabled);
  m_controls.setAsEnd->setEnabled(enabled);
  m_controls.slider->setEnabled(enabled);
  m_controls.playGround->update();
}

void PreviewTrimming::ShowJobPicture(QrfBitmap bitmap, std::uint32_t percent) {
  ReplaceBitmap(bitmap);
  // At 100 the job is over and its picture with it.
  if (percent >= 100) ReplaceBitmap(0);
  Draw();
}

void PreviewTrimming::OnSourceFailed(std::uintptr_t kind, std::intptr_t code) {
  if (const int row = ShownRow(); row >= 0) {
    m_queue.Items().Update(
        row, [kind, code](QueueItem& item) { item.Fail(code, FailureText(kind, code)); });
  }
}

void PreviewTrimming::Draw() {
  if (m_bitmap == 0) return;
  if (m_clearFirst) {
    m_clearFirst = false;
    m_controls.surface->FillBlack();
  }
  const platform::HostBitmapView view = platform::ViewHostBitmap(m_bitmap);
  if (view.pixels == nullptr) return;
  const QImage picture(reinterpret_cast<const uchar*>(view.pixels), view.width, view.height,
                       view.width * 4, QImage::Format_RGB32);
  m_controls.surface->DrawPicture(picture, PreviewPlacement(view.width, view.height, m_area));
}
