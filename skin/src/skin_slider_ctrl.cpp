#include "skin/skin_slider_ctrl.h"

#include <QPainter>
#include <QStyleOptionSlider>

CSkinSliderCtrl::CSkinSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setTickPosition(QSlider::TicksBelow);
  setPageStep(1);
  // Actions come only from the user; the position is applied after the
  // signal, so the report is queued behind it.
  connect(this, &QAbstractSlider::actionTriggered, this,
          [this] { QMetaObject::invokeMethod(this, &CSkinSliderCtrl::Scrolled, Qt::QueuedConnection); });
  connect(this, &QAbstractSlider::sliderReleased, this, &CSkinSliderCtrl::Scrolled);
}

void CSkinSliderCtrl::SetRangeAndSelection(int lo, int hi) {
  setRange(lo, hi);
  m_nSelStart = lo;
  m_nSelEnd = hi;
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

void CSkinSliderCtrl::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (maximum() <= minimum()) return;  // an empty range has no span to show
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - handle.width();
  const auto xOf = [&](int v) {
    return groove.left() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), v, span);
  };
  QPainter painter(this);
  QColor colour = palette().color(QPalette::Highlight);
  colour.setAlpha(140);
  const int x1 = xOf(m_nSelStart);
  const int x2 = xOf(m_nSelEnd);
  painter.fillRect(QRect(x1, groove.bottom() + 1, qMax(x2 - x1, 1), 3), colour);
}
