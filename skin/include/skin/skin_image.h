// One skin bitmap: empty when its file is missing or does not decode, and
// then simply not drawn. Colours of a skin are the pixel at (1, 1) of a
// small bitmap, never numbers in a setting.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <optional>

#include "skin/skin_bitmap.h"

// A colour as 0x00BBGGRR, the form the skin's transparent colour is
// compared in.
using ColourRef = std::uint32_t;

ColourRef ColourRefOf(QRgb rgb);
QColor ColourOf(ColourRef colour);
// The colour halfway between two others.
QColor Halfway(const QColor& a, const QColor& b);

// The colour a small bitmap of the chosen skin gives: its pixel (1, 1).
// Nothing when the file does not load.
std::optional<QColor> SkinColour(const char* fileName);

class CSkinImage {
 public:
  // Loads the named file of the chosen skin's folder; 0 on success, else
  // non-zero with the image left empty. An empty name loads nothing.
  int LoadFromSkin(const char* fileName);
  // Empties the image, then loads the name when there is one.
  int Reload(const char* fileName);
  void Destroy();

  bool IsNull() const { return m_bitmap.image.isNull(); }
  int GetWidth() const { return m_bitmap.image.width(); }
  int GetHeight() const { return m_bitmap.image.height(); }
  int GetBPP() const { return m_bitmap.fileBitsPerPixel; }
  // Rows count from the top; 0 outside the picture.
  ColourRef GetPixel(int x, int y) const;
  const QImage& Image() const { return m_bitmap.image; }

  // The picture with every pixel of the key colour fully transparent.
  // Kept until the image or the key changes, so repainting costs nothing.
  const QImage& Keyed(ColourRef key) const;

 private:
  SkinBitmap m_bitmap;
  mutable QImage m_keyed;
  mutable ColourRef m_keyedFor = 0;
};
