// Decoding of one skin bitmap file (Windows BMP). Skins come from anywhere,
// so every header field is checked against the bytes actually present: a
// malformed or truncated file decodes to nothing, never to half a picture.
#pragma once

#include <QImage>
#include <QString>

#include <cstddef>
#include <span>

struct SkinBitmap {
  // Palettised files (1, 4 and 8 bits) become Format_Indexed8 with a
  // 256-entry colour table, so every index byte reads a colour; the others
  // become Format_RGB32. Null when the file did not decode.
  QImage image;
  int fileBitsPerPixel = 0;  // as the file states it; 0 when null
};

// Uncompressed BMPs with a core (12-byte) or info (40-byte and longer)
// header, 1/4/8/16/24/32 bits per pixel, 16 and 32 bits also with bit
// fields, bottom-up or top-down rows. Anything else decodes to nothing.
SkinBitmap DecodeSkinBitmap(std::span<const std::byte> bytes);

// Reads and decodes the file; a missing or unreadable file gives nothing.
SkinBitmap LoadSkinBitmapFile(const QString& path);
