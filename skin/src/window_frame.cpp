/*
 * Loads the bitmaps of a window skin, paints them over the client area and turns an outline bitmap
 * into a window region. Load fills the pieces that HasFrame, PaintWindowSkin and TitleStrip read,
 * and each of these tests for null images first. Painting goes from back to front: background
 * tiles, then the frame, which is drawn whole or not at all. WindowShape works only on the outline
 * passed to it.
 */
#include "skin/window_frame.h"

#include <QPainter>

#include "skin/skin_drawing.h"

void WindowSkin::Load() {
  const std::pair<CSkinImage*, const char*> files[] = {
      {&background, "mainback.bmp"},         {&outline, "OutLine.bmp"},
      {&titleMid, "TitleBarMid.bmp"},        {&titleLeftTop, "TitleLeftTop.bmp"},
      {&titleRightTop, "TitleRightTop.bmp"}, {&leftBar, "LeftBar.bmp"},
      {&rightBar, "RightBar.bmp"},           {&bottomBar, "BottomBar.bmp"},
      {&bottomLeft, "BottomLeft.bmp"},       {&bottomRight, "BottomRight.bmp"},
  };
  for (const auto& [image, name] : files) image->Reload(name);
}

// Leaves out background and outline: the first is tested by PaintWindowSkin itself, the second by
// WindowShape.
bool WindowSkin::HasFrame() const {
  for (const CSkinImage* piece : {&titleMid, &titleLeftTop, &titleRightTop, &leftBar, &rightBar,
                                  &bottomBar, &bottomLeft, &bottomRight}) {
    if (piece->IsNull()) return false;
  }
  return true;
}

bool PaintWindowSkin(QPainter& painter, const QSize& client, const WindowSkin& s, ColourRef key) {
  if (s.background.IsNull()) return false;
  const int W = client.width();
  const int H = client.height();
  const int tileW = s.background.GetWidth();
  const int tileH = s.background.GetHeight();
  // The inclusive bounds cover a partial last tile: a width of 250 with tiles of 100 needs columns
  // 0 to 2. At exactly 200, column 2 starts at the edge and shows nothing.
  for (int i = 0; i <= W / tileW; ++i) {
    for (int j = 0; j <= H / tileH; ++j) {
      DrawTransparent(painter, NaturalRect({i * tileW, j * tileH}, s.background), s.background,
                      key);
    }
  }
  // Still true, since the background has been painted; false means nothing was drawn.
  if (!s.HasFrame()) return true;
  // The right-hand pieces sit one pixel past flush with the client edge.
  DrawTransparent(painter, NaturalRect({0, 0}, s.titleLeftTop), s.titleLeftTop, key);
  DrawTransparent(painter, NaturalRect({W - s.titleRightTop.GetWidth() + 1, 0}, s.titleRightTop),
                  s.titleRightTop, key);
  // Fills the gap between the corners exactly: with W 300 and corners 20 and 30 wide, it starts at
  // 20 and is 251 wide, ending where the right corner begins, at 271.
  DrawOpaque(
      painter,
      QRect(s.titleLeftTop.GetWidth(), 0,
            W - s.titleLeftTop.GetWidth() - s.titleRightTop.GetWidth() + 1, s.titleMid.GetHeight()),
      s.titleMid);
  DrawTransparent(painter,
                  QRect(0, s.titleLeftTop.GetHeight(), s.leftBar.GetWidth(),
                        H - s.bottomLeft.GetHeight() - s.titleLeftTop.GetHeight()),
                  s.leftBar, key);
  DrawTransparent(
      painter,
      QRect(W - s.rightBar.GetWidth() + 1, s.titleRightTop.GetHeight(), s.rightBar.GetWidth(),
            H - s.bottomRight.GetHeight() - s.titleRightTop.GetHeight()),
      s.rightBar, key);
  DrawTransparent(painter, NaturalRect({0, H - s.bottomLeft.GetHeight()}, s.bottomLeft),
                  s.bottomLeft, key);
  DrawTransparent(
      painter,
      NaturalRect({W - s.bottomRight.GetWidth() + 1, H - s.bottomRight.GetHeight()}, s.bottomRight),
      s.bottomRight, key);
  DrawTransparent(
      painter,
      QRect(s.bottomLeft.GetWidth(), H - s.bottomBar.GetHeight(),
            W - s.bottomLeft.GetWidth() - s.bottomRight.GetWidth() + 1, s.bottomBar.GetHeight()),
      s.bottomBar, key);
  return true;
}

QRect TitleStrip(int clientWidth, const WindowSkin& skin) {
  if (skin.titleMid.IsNull()) return {};
  return {0, 0, clientWidth, skin.titleMid.GetHeight()};
}

std::optional<QRegion> WindowShape(const CSkinImage& outline, ColourRef key) {
  // The scan below reads one byte per pixel as a palette index, so other depths are refused. No
  // value means no shape could be made, unlike an empty region.
  if (outline.IsNull() || outline.GetBPP() != 8) return std::nullopt;
  const QImage& image = outline.Image();
  const int w = image.width();
  const int h = image.height();
  // The index byte is widened as a signed byte, so only indexes 0 to 127
  // can equal a colour value.
  const auto cut = [key](uchar index) {
    return static_cast<std::int32_t>(static_cast<std::int8_t>(index)) ==
           static_cast<std::int32_t>(key);
  };
  // Kept pixels of each row as runs, top row first: already banded.
  QList<QRect> runs;
  for (int r = 1; r <= h - 2; ++r) {
    const uchar* line = image.constScanLine(r);
    int start = -1;
    // The border pixels are never kept. Column w - 1 only closes a run that reaches w - 2: with w
    // 6 and nothing cut, the run is columns 1 to 4.
    for (int c = 1; c <= w - 1; ++c) {
      const bool kept = c <= w - 2 && !cut(line[c]);
      if (kept && start < 0) start = c;
      if (!kept && start >= 0) {
        runs.append(QRect(start, r, c - start, 1));
        start = -1;
      }
    }
  }
  QRegion region;
  region.setRects(runs.constData(), static_cast<int>(runs.size()));
  return region;
}
