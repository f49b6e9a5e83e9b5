/*
 * Compares the two aspect ratios to choose which side fills the area, then derives the other in
 * integers.
 */
#include "preview_placement.h"

QRect PreviewPlacement(int pictureWidth, int pictureHeight, const QRect& area) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return {};
  const int w = area.width();
  const int h = area.height();
  int drawnWidth = w;
  int drawnHeight = h;
  // For 1920x1080 in 400x300, 1.78 exceeds 1.33: full width, height 225, top offset 37.
  if (static_cast<double>(pictureWidth) / pictureHeight > static_cast<double>(w) / h) {
    drawnHeight = static_cast<int>(static_cast<long long>(w) * pictureHeight / pictureWidth);
  } else {
    drawnWidth = static_cast<int>(static_cast<long long>(h) * pictureWidth / pictureHeight);
  }
  return {area.left() + (w - drawnWidth) / 2, area.top() + (h - drawnHeight) / 2, drawnWidth,
          drawnHeight};
}
