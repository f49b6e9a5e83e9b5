// Decoding of one skin bitmap file (Windows BMP) with Qt's BMP reader.
// Skins come from anywhere, so the header is checked first against our
// size limits and against the bytes actually present: a malformed or
// truncated file decodes to nothing, never to half a picture.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <span>

struct SkinBitmap {
  // Palettised files (1, 4 and 8 bits) become Format_Indexed8 with a
  // 256-entry colour table, so every index byte reads a colour (1-bit
  // files keep their colours, with the two indexes in Qt's order); the others
  // become Format_RGB32. Null when the file did not decode.
  QImage image;
  int fileBitsPerPixel = 0;  // as the file states it; 0 when null
};

// BMPs with a core (12-byte) or info (40-byte and longer, but not the 52-
// and 56-byte variants Qt's reader refuses) header, 1/4/8/
// 16/24/32 bits per pixel, 4 and 8 bits also run-length coded, 16 and 32
// bits also with bit fields, bottom-up or top-down rows. Anything else
// decodes to nothing.
SkinBitmap DecodeSkinBitmap(std::span<const std::byte> bytes);

// Reads and decodes the file; a missing or unreadable file gives nothing.
SkinBitmap LoadSkinBitmapFile(const QString& path);
