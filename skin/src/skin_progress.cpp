#include "skin/skin_progress.h"

#include <QPainter>

#include <algorithm>

CSkinProgress::CSkinProgress(QWidget* parent) : QWidget(parent) {}

void CSkinProgress::SetRange(std::uint32_t a, std::uint32_t b) {
  m_nMin = std::min(a, b);
  m_nMax = std::max(a, b);
}

void CSkinProgress::SetPos(std::uint32_t position) {
  m_nPos = std::clamp(position, m_nMin, m_nMax);
  update();
}

void CSkinProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.setPen(palette().color(QPalette::Mid));
  painter.setBrush(palette().color(QPalette::Base));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  if (m_nMax == m_nMin) return;  // an empty range has no filled part
  const int width = static_cast<int>(static_cast<double>(m_nPos) / (m_nMax - m_nMin) * (r.width() - 8));
  painter.fillRect(QRect(4, 3, width, r.height() - 6), palette().color(QPalette::Highlight));
}
