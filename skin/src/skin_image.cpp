/*
 * Loads skin bitmaps and answers questions about their pixels. LoadFromSkin finds a file in the
 * current skin's folder, GetPixel reads single colours for SkinColour, and Keyed builds a copy
 * with one colour made see-through, kept until the key changes or Destroy runs.
 */
#include "skin/skin_image.h"

#include "skin/skin_state.h"

// Red sits in the lowest byte: red 0x12, green 0x34, blue 0x56 gives 0x563412. Alpha is dropped.
ColourRef ColourRefOf(QRgb rgb) {
  return static_cast<ColourRef>(qRed(rgb)) | static_cast<ColourRef>(qGreen(rgb)) << 8 |
         static_cast<ColourRef>(qBlue(rgb)) << 16;
}

QColor ColourOf(ColourRef colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                static_cast<int>(colour >> 16 & 0xFF));
}

QColor Halfway(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

std::optional<QColor> SkinColour(const char* fileName) {
  CSkinImage image;
  if (image.LoadFromSkin(fileName) != 0) return std::nullopt;
  return ColourOf(image.GetPixel(1, 1));
}

int CSkinImage::LoadFromSkin(const char* fileName) {
  // A null or empty name fails before Destroy, so the old image survives; Reload destroys first
  // and leaves none.
  if (fileName == nullptr || *fileName == '\0') return 1;
  Destroy();
  m_bitmap = LoadSkinBitmapFile(QString::fromStdString(CurrentSkin().Folder()) +
                                QString::fromLatin1(fileName));
  return IsNull() ? 1 : 0;
}

int CSkinImage::Reload(const char* fileName) {
  Destroy();
  return LoadFromSkin(fileName);
}

void CSkinImage::Destroy() {
  m_bitmap = {};
  m_keyed = QImage();
}

ColourRef CSkinImage::GetPixel(int x, int y) const {
  if (!m_bitmap.image.valid(x, y)) return 0;
  return ColourRefOf(m_bitmap.image.pixel(x, y));
}

const QImage& CSkinImage::Keyed(ColourRef key) const {
  if (IsNull()) return m_keyed;
  if (!m_keyed.isNull() && m_keyedFor == key) return m_keyed;
  // The loop below reads each line as QRgb values, which needs 32 bits a pixel.
  QImage keyed = m_bitmap.image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x) {
      if (ColourRefOf(line[x]) == key) line[x] = 0;
    }
  }
  m_keyed = keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  m_keyedFor = key;
  return m_keyed;
}
