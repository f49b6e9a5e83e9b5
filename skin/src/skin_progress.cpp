#include "skin/skin_progress.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <utility>

#include "skin/skin_drawing.h"

namespace {

// Black or white, whichever reads on the image's middle.
QColor InkOn(const QImage& image) {
  if (image.isNull()) return Qt::black;
  return image.pixelColor(image.width() / 2, image.height() / 2).lightness() < 128 ? Qt::white
                                                                                   : Qt::black;
}

}  // namespace

CSkinProgress::CSkinProgress(QWidget* parent) : QWidget(parent) {
  // A static control: the mouse reaches the window beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CSkinProgress::LoadBitmaps(const char* bar, const char* selection) {
  m_imgBar.Reload(bar);
  m_imgSel.Reload(selection);
  if (!m_imgBar.IsNull()) resize(m_imgBar.GetWidth(), m_imgBar.GetHeight());
  update();
}

void CSkinProgress::SetRange(std::uint32_t a, std::uint32_t b) {
  m_nMin = std::min(a, b);
  m_nMax = std::max(a, b);
}

void CSkinProgress::SetPos(std::uint32_t position) {
  m_nPos = std::clamp(position, m_nMin, m_nMax);
  update();
}

void CSkinProgress::SetText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  update();
}

int CSkinProgress::FilledWidth(int width) const {
  if (m_nMax == m_nMin) return 0;  // an empty range has nothing to fill
  return static_cast<int>(static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin) * (width - 8));
}

void CSkinProgress::paintEvent(QPaintEvent*) {
  // Drawn over what the window shows behind it; black is see-through.
  QPainter painter(this);
  const QRect r = rect();
  DrawTransparent(painter, r, m_imgBar, 0);
  DrawTransparent(painter, QRect(4, r.top(), FilledWidth(r.width()), r.height()), m_imgSel, 0);
  if (m_text.isEmpty()) return;
  // The bar keeps the skin's size: the font shrinks to the bar, down to
  // a size still read.
  QFont font = painter.font();
  font.setPixelSize(std::max(r.height() - 4, 8));
  const int room = r.width() - 8;
  while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(m_text) > room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  painter.setFont(font);
  const QString shown = QFontMetrics(font).elidedText(m_text, Qt::ElideRight, room);
  // Skins are light or dark, and so are their fills: the line is drawn
  // in black or white against what lies under each part of it.
  const QRect filled(r.left(), r.top(), 4 + FilledWidth(r.width()), r.height());
  const std::pair<QRegion, const CSkinImage*> parts[] = {
      {QRegion(filled), &m_imgSel}, {QRegion(r).subtracted(QRegion(filled)), &m_imgBar}};
  for (const auto& [part, under] : parts) {
    painter.setClipRegion(part);
    painter.setPen(InkOn(under->Image()));
    painter.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
  }
}
