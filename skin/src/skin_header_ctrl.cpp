/*
 * Paints a horizontal table header from skin images. Qt calls paintSection for a section, and
 * DrawHeaderItem lays down the background, then the separator, then the model's header text.
 * LoadBitmaps replaces the images and repaints the viewport, which is where a header view draws.
 */
#include "skin/skin_header_ctrl.h"

#include <QPainter>

#include "skin/skin_drawing.h"

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void CSkinHeaderCtrl::LoadBitmaps(const char* background, const char* separator,
                                  const char* textColour) {
  m_imgBackground.Reload(background);
  m_imgSeparator.Reload(separator);
  m_imgTextColour.Reload(textColour);
  viewport()->update();
}

void CSkinHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  DrawHeaderItem(*painter, logicalIndex, rect);
}

void CSkinHeaderCtrl::DrawHeaderItem(QPainter& painter, int index, const QRect& r) const {
  if (model() == nullptr || index < 0 || index >= count()) return;
  DrawOpaque(painter, r, m_imgBackground);
  // The separator keeps its own size at the section's left edge, so logical index 0 goes without
  // one.
  if (index != 0) DrawOpaque(painter, NaturalRect(r.topLeft(), m_imgSeparator), m_imgSeparator);
  const QVariant text = model()->headerData(index, orientation(), Qt::DisplayRole);
  if (!text.isValid()) return;
  const QRect textRect = r.adjusted(kTextMargin, 0, -kTextMargin, 0);
  const QVariant aligned = model()->headerData(index, orientation(), Qt::TextAlignmentRole);
  const int alignment = aligned.isValid() ? aligned.toInt() : static_cast<int>(defaultAlignment());
  // Only the horizontal part of the model's alignment counts; anything but centre or right, such
  // as justify, falls back to left.
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment & Qt::AlignHCenter) {
    horizontal = Qt::AlignHCenter;
  } else if (alignment & Qt::AlignRight) {
    horizontal = Qt::AlignRight;
  }
  painter.save();
  painter.setPen(palette().color(QPalette::ButtonText));
  // One pixel of the image supplies the text colour; the palette's colour set above stays when the
  // image is missing.
  if (!m_imgTextColour.IsNull()) painter.setPen(ColourOf(m_imgTextColour.GetPixel(1, 1)));
  painter.setFont(font());
  const QString shown =
      painter.fontMetrics().elidedText(text.toString(), Qt::ElideRight, textRect.width());
  painter.drawText(textRect, horizontal | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
}
