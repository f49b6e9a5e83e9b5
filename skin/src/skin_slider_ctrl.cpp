/*
 * Draws a horizontal slider from skin images and handles the left mouse button itself. A press in
 * the zone at either end steps the value and starts a timer that repeats the step, while a press
 * between them starts a drag. XOfValue and ValueAtX convert between values and pixels. User
 * actions reach Scrolled through ReportScroll, which queues it so that the new position is in
 * place first; the end of a drag emits it directly through sliderReleased.
 */
#include "skin/skin_slider_ctrl.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "skin/skin_drawing.h"
#include "skin/skin_state.h"

namespace {

// Both delays are in milliseconds: the first step of a held press waits longer than the repeats.
constexpr int kFirstStepDelay = 500;
constexpr int kRepeatStepDelay = 100;
constexpr int kThumbWidthWithoutImage = 10;

}  // namespace

CSkinSliderCtrl::CSkinSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::TicksBelow);
  setPageStep(1);
  setAttribute(Qt::WA_NoSystemBackground);
  // Actions come only from the user; the position is applied after the
  // signal, so the report is queued behind it.
  connect(this, &QAbstractSlider::actionTriggered, this, &CSkinSliderCtrl::ReportScroll);
  connect(this, &QAbstractSlider::sliderReleased, this, &CSkinSliderCtrl::Scrolled);
  // The timer fires once per start, so stepping continues only while StepInEndZone restarts it.
  m_stepTimer.setSingleShot(true);
  connect(&m_stepTimer, &QTimer::timeout, this, &CSkinSliderCtrl::StepInEndZone);
}

void CSkinSliderCtrl::LoadBitmaps(const char* axis, const char* selection, const char* thumb) {
  m_imgAxis.Reload(axis);
  m_imgSel.Reload(selection);
  m_imgThumb.Reload(thumb);
  // Without an axis image, the size, range and selection stay as they were.
  if (!m_imgAxis.IsNull()) {
    resize(m_imgAxis.GetWidth(), m_imgAxis.GetHeight());
    setRange(0, m_imgAxis.GetWidth());
    m_nSelStart = 0;
    m_nSelEnd = m_imgAxis.GetWidth();
  }
  update();
}

void CSkinSliderCtrl::SetRangeAndSelection(int lo, int hi) {
  setRange(lo, hi);
  m_nSelStart = lo;
  m_nSelEnd = hi;
  // The value is set after the range, since the old range could have clamped it.
  setValue(lo);
  update();
}

void CSkinSliderCtrl::SetSelection(int start, int end) {
  m_nSelStart = start;
  m_nSelEnd = end;
  repaint();
}

void CSkinSliderCtrl::SetPos(int position) {
  setValue(position);
  repaint();
}

void CSkinSliderCtrl::SetTicFreq(int frequency) { setTickInterval(frequency); }

void CSkinSliderCtrl::ReportScroll() {
  QMetaObject::invokeMethod(this, &CSkinSliderCtrl::Scrolled, Qt::QueuedConnection);
}

int CSkinSliderCtrl::XOfValue(double v) const {
  // Unsigned subtraction holds the full span even from INT_MIN to INT_MAX, where int would
  // overflow.
  const unsigned span = static_cast<unsigned>(maximum()) - static_cast<unsigned>(minimum());
  if (span == 0) return kEndZone;  // an empty range has nowhere to go
  // With 100 pixels between the end zones and a range of 0 to 200, 50 lands 25 pixels past the
  // left zone.
  return static_cast<int>(v / span * (width() - 2 * kEndZone)) + kEndZone;
}

int CSkinSliderCtrl::ValueAtX(int x) const {
  const int track = width() - 2 * kEndZone;
  if (track <= 0) return minimum();
  const double fraction = std::clamp(static_cast<double>(x - kEndZone) / track, 0.0, 1.0);
  // Adding 0.5 rounds to the nearest value: with a range of 0 to 10, a fraction of 0.26 gives 3.1,
  // cut to 3.
  return minimum() + static_cast<int>(fraction * (maximum() - minimum()) + 0.5);
}

std::pair<int, int> CSkinSliderCtrl::SelectionSpan() const {
  return {XOfValue(m_nSelStart), XOfValue(m_nSelEnd)};
}

QRect CSkinSliderCtrl::ThumbRect() const {
  // The fallback width leaves something to grab when there is no thumb image.
  const int w = m_imgThumb.IsNull() ? kThumbWidthWithoutImage : m_imgThumb.GetWidth();
  return {XOfValue(sliderPosition() - minimum()) - w / 2, 0, w, height()};
}

void CSkinSliderCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  const ColourRef key = CurrentSkin().transparent;
  // The order matters: the selection covers the axis, and the thumb goes over both.
  DrawTransparent(painter, NaturalRect(r.topLeft(), m_imgAxis), m_imgAxis, key);
  const auto [x1, x2] = SelectionSpan();
  DrawTransparent(painter, QRect(x1, r.top(), x2 - x1, r.height()), m_imgSel, key);
  const QRect thumb = ThumbRect();
  DrawTransparent(painter, QRect(thumb.left(), thumb.top(), m_imgThumb.GetWidth(), thumb.height()),
                  m_imgThumb, key);
}

int CSkinSliderCtrl::EndZoneStep(int x) const {
  // Positions left of the widget are negative and also give -1, so a pointer dragged outside keeps
  // stepping.
  if (x < kEndZone) return -1;
  if (x > width() - kEndZone) return 1;
  return 0;
}

void CSkinSliderCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QSlider::mousePressEvent(event);
    return;
  }
  const int x = event->position().toPoint().x();
  if (const int step = EndZoneStep(x); step != 0) {
    m_stepTimer.start(kFirstStepDelay);
    setValue(value() + step);
    // setValue does not raise actionTriggered, so the step has to be reported here.
    ReportScroll();
  } else {
    m_stepTimer.stop();
    // On the thumb it is dragged from where it was taken; elsewhere on the
    // track it jumps under the pointer and is dragged from there.
    const QRect thumb = ThumbRect();
    const bool onThumb = thumb.contains(x, thumb.center().y());
    // A thumb centred at 50 and taken at 53 gives an offset of 3; moving to 63 then asks for the
    // value at 60, so the thumb doesn't jump.
    m_nDragOffset = onThumb ? x - thumb.center().x() : 0;
    // Not a move the preview follows: the release reports it.
    if (!onThumb) setValue(ValueAtX(x));
    setSliderDown(true);
  }
  event->accept();
  repaint();
}

void CSkinSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) return;
  setSliderPosition(ValueAtX(event->position().toPoint().x() - m_nDragOffset));
  repaint();
}

void CSkinSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  m_stepTimer.stop();
  if (isSliderDown()) {
    // An end-zone press never sets the slider down, so its release takes the other branch and
    // reports there.
    setSliderDown(false);  // reports the scroll
  } else if (event->button() == Qt::LeftButton) {
    ReportScroll();
  }
  repaint();
}

void CSkinSliderCtrl::StepInEndZone() {
  // Held past the end keeps stepping; back on the track, it stops.
  const int step = EndZoneStep(mapFromGlobal(QCursor::pos()).x());
  if (step == 0) {
    repaint();
    return;
  }
  setValue(value() + step);
  m_stepTimer.start(kRepeatStepDelay);
  ReportScroll();
  repaint();
}
