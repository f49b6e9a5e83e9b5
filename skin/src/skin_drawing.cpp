/*
 * Paints skin images for the controls: the draw functions stretch an image over the target and
 * skip null images and empty targets, while NaturalRect gives an unstretched target.
 */
#include "skin/skin_drawing.h"

#include <QPainter>

void DrawTransparent(QPainter& painter, const QRect& target, const CSkinImage& image,
                     ColourRef key) {
  if (image.IsNull() || target.isEmpty()) return;
  painter.drawImage(target, image.Keyed(key));
}

void DrawOpaque(QPainter& painter, const QRect& target, const CSkinImage& image) {
  if (image.IsNull() || target.isEmpty()) return;
  painter.drawImage(target, image.Image());
}

QRect NaturalRect(const QPoint& topLeft, const CSkinImage& image) {
  return {topLeft, QSize(image.GetWidth(), image.GetHeight())};
}
