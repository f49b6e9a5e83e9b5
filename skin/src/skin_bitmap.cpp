#include "skin/skin_bitmap.h"

#include <QFile>

#include <bit>
#include <cstdint>
#include <optional>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;
// Far beyond any skin piece; keeps a lying header from asking for gigabytes.
constexpr std::int64_t kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
  }
  std::uint8_t U8(std::size_t offset) const { return std::to_integer<std::uint8_t>(m_bytes[offset]); }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(U8(offset) | U8(offset + 1) << 8);
  }
  std::uint32_t U32(std::size_t offset) const {
    return static_cast<std::uint32_t>(U16(offset)) | static_cast<std::uint32_t>(U16(offset + 2)) << 16;
  }
  std::size_t Size() const { return m_bytes.size(); }

 private:
  std::span<const std::byte> m_bytes;
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // always positive here
  bool topDown = false;
  int bitsPerPixel = 0;
  std::uint32_t compression = kCompressionNone;
  std::uint32_t coloursUsed = 0;
  std::size_t paletteOffset = 0;
  std::size_t paletteEntrySize = 4;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

// One colour channel of a packed pixel, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  int Of(std::uint32_t pixel) const {
    if (max == 0) return 0;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
  }
  // A channel whose bits are not one run cannot be scaled sensibly.
  bool Contiguous() const { return max == 0 || (max & (max + 1)) == 0; }
};

std::optional<Header> ReadHeader(const ByteReader& in) {
  if (!in.Has(0, kFileHeaderSize + 4) || in.U8(0) != 'B' || in.U8(1) != 'M') return std::nullopt;
  const std::uint32_t headerSize = in.U32(kFileHeaderSize);
  Header h;
  std::int64_t height = 0;
  if (headerSize == kCoreHeaderSize) {
    if (!in.Has(kFileHeaderSize, kCoreHeaderSize)) return std::nullopt;
    h.width = in.U16(kFileHeaderSize + 4);
    height = in.U16(kFileHeaderSize + 6);
    h.bitsPerPixel = in.U16(kFileHeaderSize + 10);
    h.paletteEntrySize = 3;
    h.paletteOffset = kFileHeaderSize + kCoreHeaderSize;
  } else if (headerSize >= kInfoHeaderSize) {
    if (!in.Has(kFileHeaderSize, headerSize)) return std::nullopt;
    h.width = static_cast<std::int32_t>(in.U32(kFileHeaderSize + 4));
    height = static_cast<std::int32_t>(in.U32(kFileHeaderSize + 8));
    h.bitsPerPixel = in.U16(kFileHeaderSize + 14);
    h.compression = in.U32(kFileHeaderSize + 16);
    h.coloursUsed = in.U32(kFileHeaderSize + 32);
    h.paletteOffset = kFileHeaderSize + headerSize;
    if (h.compression == kCompressionBitFields) {
      // A plain info header is followed by the three masks; longer ones hold them.
      std::size_t maskOffset = kFileHeaderSize + kInfoHeaderSize;
      if (headerSize == kInfoHeaderSize) h.paletteOffset += 12;
      if (!in.Has(maskOffset, 12)) return std::nullopt;
      for (int i = 0; i < 3; ++i) h.masks[i] = in.U32(maskOffset + 4 * static_cast<std::size_t>(i));
    }
  } else {
    return std::nullopt;
  }
  h.topDown = height < 0;
  h.height = height < 0 ? -height : height;
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide ||
      h.width * h.height > kMaxPixels) {
    return std::nullopt;
  }
  switch (h.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (h.compression != kCompressionNone) return std::nullopt;
      break;
    case 16:
    case 32:
      if (h.compression == kCompressionNone) {
        h.masks[0] = h.bitsPerPixel == 16 ? 0x7C00u : 0xFF0000u;
        h.masks[1] = h.bitsPerPixel == 16 ? 0x03E0u : 0x00FF00u;
        h.masks[2] = h.bitsPerPixel == 16 ? 0x001Fu : 0x0000FFu;
      } else if (h.compression != kCompressionBitFields) {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }
  return h;
}

bool ReadPalette(const ByteReader& in, const Header& h, QImage& image) {
  const std::uint32_t capacity = 1u << h.bitsPerPixel;
  const std::uint32_t count = h.coloursUsed == 0 ? capacity : h.coloursUsed;
  if (count > capacity || !in.Has(h.paletteOffset, count * h.paletteEntrySize)) return false;
  // Indexes past the file's table read as black rather than as nothing.
  QList<QRgb> table(256, qRgb(0, 0, 0));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = h.paletteOffset + i * h.paletteEntrySize;
    table[static_cast<qsizetype>(i)] = qRgb(in.U8(at + 2), in.U8(at + 1), in.U8(at));
  }
  image.setColorTable(table);
  return true;
}

void DecodeRow(const ByteReader& in, std::size_t at, const Header& h, const Channel (&channels)[3],
               uchar* line) {
  const int w = static_cast<int>(h.width);
  switch (h.bitsPerPixel) {
    case 1:
    case 4: {
      const int perByte = 8 / h.bitsPerPixel;
      const int mask = (1 << h.bitsPerPixel) - 1;
      for (int x = 0; x < w; ++x) {
        const int byte = in.U8(at + static_cast<std::size_t>(x / perByte));
        const int shift = (perByte - 1 - x % perByte) * h.bitsPerPixel;
        line[x] = static_cast<uchar>((byte >> shift) & mask);
      }
      return;
    }
    case 8:
      for (int x = 0; x < w; ++x) line[x] = in.U8(at + static_cast<std::size_t>(x));
      return;
    case 24: {
      auto* out = reinterpret_cast<QRgb*>(line);
      for (int x = 0; x < w; ++x) {
        const std::size_t p = at + 3 * static_cast<std::size_t>(x);
        out[x] = qRgb(in.U8(p + 2), in.U8(p + 1), in.U8(p));
      }
      return;
    }
    default: {
      auto* out = reinterpret_cast<QRgb*>(line);
      const std::size_t step = static_cast<std::size_t>(h.bitsPerPixel / 8);
      for (int x = 0; x < w; ++x) {
        const std::size_t p = at + step * static_cast<std::size_t>(x);
        const std::uint32_t pixel = step == 2 ? in.U16(p) : in.U32(p);
        out[x] = qRgb(channels[0].Of(pixel), channels[1].Of(pixel), channels[2].Of(pixel));
      }
    }
  }
}

}  // namespace

SkinBitmap DecodeSkinBitmap(std::span<const std::byte> bytes) {
  const ByteReader in(bytes);
  const std::optional<Header> header = ReadHeader(in);
  if (!header) return {};
  const Header& h = *header;
  const Channel channels[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
  for (const Channel& c : channels) {
    if (!c.Contiguous()) return {};
  }

  const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * h.bitsPerPixel + 31) / 32 * 4;
  const std::uint32_t dataOffset = in.U32(10);
  if (!in.Has(dataOffset, static_cast<std::size_t>(stride * static_cast<std::uint64_t>(h.height)))) {
    return {};
  }

  const bool palettised = h.bitsPerPixel <= 8;
  QImage image(static_cast<int>(h.width), static_cast<int>(h.height),
               palettised ? QImage::Format_Indexed8 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  if (palettised && !ReadPalette(in, h, image)) return {};
  for (std::int64_t row = 0; row < h.height; ++row) {
    const std::int64_t y = h.topDown ? row : h.height - 1 - row;
    DecodeRow(in, dataOffset + static_cast<std::size_t>(stride * static_cast<std::uint64_t>(row)), h,
              channels, image.scanLine(static_cast<int>(y)));
  }
  return {image, h.bitsPerPixel};
}

SkinBitmap LoadSkinBitmapFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return DecodeSkinBitmap(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}
