// The main window's own skin: tiled background, title strip, borders and
// corners, and the outline that shapes the window while its menu bar is
// hidden. Coordinates are the window's client coordinates.
#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>
#include <optional>

#include "skin/skin_image.h"

class QPainter;

struct WindowSkin {
  CSkinImage background;  // "mainback.bmp"
  CSkinImage outline;     // "OutLine.bmp"
  CSkinImage titleMid;
  CSkinImage titleLeftTop;
  CSkinImage titleRightTop;
  CSkinImage leftBar;
  CSkinImage rightBar;
  CSkinImage bottomBar;
  CSkinImage bottomLeft;
  CSkinImage bottomRight;

  // Replaces all ten images with the chosen skin's.
  void Load();
  // All eight frame pieces are there; with one missing no frame is drawn.
  bool HasFrame() const;
};

// Background tiles, then the frame. False when there is no background, so
// the caller paints the window's default look instead of the tiles.
bool PaintWindowSkin(QPainter& painter, const QSize& client, const WindowSkin& skin, ColourRef key);

// The strip that drags the window; empty without a title middle piece.
QRect TitleStrip(int clientWidth, const WindowSkin& skin);

// The client area less a one-pixel margin, without the outline's pixels
// whose palette index equals the key. Nothing (the window keeps the region
// it has) when the outline is missing or not 8 bits per pixel.
std::optional<QRegion> WindowShape(const CSkinImage& outline, ColourRef key);
