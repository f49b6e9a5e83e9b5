#include "skin/skin_bitmap.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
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
  std::uint8_t U8(std::size_t offset) const {
    return std::to_integer<std::uint8_t>(m_bytes[offset]);
  }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(U8(offset) | U8(offset + 1) << 8);
  }
  std::uint32_t U32(std::size_t offset) const {
    return static_cast<std::uint32_t>(U16(offset)) | static_cast<std::uint32_t>(U16(offset + 2))
                                                         << 16;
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
    case 4:
    case 8:
      if (h.compression != kCompressionNone &&
          h.compression != (h.bitsPerPixel == 8 ? kCompressionRle8 : kCompressionRle4)) {
        return std::nullopt;
      }
      break;
    case 1:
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

bool RunLengthCoded(const Header& h) {
  return h.compression == kCompressionRle8 || h.compression == kCompressionRle4;
}

std::uint64_t Stride(const Header& h) {
  const auto bits =
      static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bitsPerPixel);
  return (bits + 31) / 32 * 4;
}

bool PaletteComplete(const ByteReader& in, const Header& h) {
  const std::uint32_t capacity = 1u << h.bitsPerPixel;
  const std::uint32_t count = h.coloursUsed == 0 ? capacity : h.coloursUsed;
  return count <= capacity && in.Has(h.paletteOffset, count * h.paletteEntrySize);
}

// Run-length coded pixels end with their end-of-bitmap code: a file cut
// before it is incomplete.
bool RunsComplete(const ByteReader& in, std::size_t at, int bitsPerPixel) {
  while (in.Has(at, 2)) {
    const std::size_t count = in.U8(at);
    const std::size_t code = in.U8(at + 1);
    at += 2;
    if (count > 0 || code == 0) continue;  // a run, or the end of a line
    if (code == 1) return true;
    if (code == 2) {  // a jump, by the next two bytes
      at += 2;
      continue;
    }
    // Pixels as they stand, padded to whole 16-bit words.
    const std::size_t bytes = bitsPerPixel == 8 ? code : (code + 1) / 2;
    at += (bytes + 1) / 2 * 2;
  }
  return false;
}

// Every byte the header promises is present, the palette fits the bits
// per pixel, and each colour mask is one run of bits.
bool Complete(const ByteReader& in, const Header& h) {
  for (std::uint32_t mask : h.masks) {
    if (!Channel(mask).Contiguous()) return false;
  }
  if (h.bitsPerPixel <= 8 && !PaletteComplete(in, h)) return false;
  const std::uint32_t dataOffset = in.U32(10);
  if (RunLengthCoded(h)) return RunsComplete(in, dataOffset, h.bitsPerPixel);
  const std::uint64_t pixelBytes = Stride(h) * static_cast<std::uint64_t>(h.height);
  return in.Has(dataOffset, static_cast<std::size_t>(pixelBytes));
}

// Qt's reader scales a colour channel exactly only when it has 8 bits: it
// widens a narrower one by shifting, so its full value falls short of 255
// (63 of 6 bits gives 252), and a skin would lose its white and its key
// colour. Packed pixels with any other channels are scaled here.
bool QtScalesExactly(const Header& h) {
  return (h.bitsPerPixel != 16 && h.bitsPerPixel != 32) ||
         std::all_of(std::begin(h.masks), std::end(h.masks),
                     [](std::uint32_t mask) { return Channel(mask).max == 0xFF; });
}

SkinBitmap DecodePackedPixels(const ByteReader& in, const Header& h) {
  QImage image(static_cast<int>(h.width), static_cast<int>(h.height), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const Channel channels[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
  const std::size_t step = static_cast<std::size_t>(h.bitsPerPixel / 8);
  for (std::int64_t row = 0; row < h.height; ++row) {
    const std::int64_t y = h.topDown ? row : h.height - 1 - row;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    const std::size_t at =
        in.U32(10) + static_cast<std::size_t>(Stride(h) * static_cast<std::uint64_t>(row));
    for (int x = 0; x < image.width(); ++x) {
      const std::size_t p = at + step * static_cast<std::size_t>(x);
      const std::uint32_t pixel = step == 2 ? in.U16(p) : in.U32(p);
      line[x] = qRgb(channels[0].Of(pixel), channels[1].Of(pixel), channels[2].Of(pixel));
    }
  }
  return {image, h.bitsPerPixel};
}

}  // namespace

SkinBitmap DecodeSkinBitmap(std::span<const std::byte> bytes) {
  const ByteReader in(bytes);
  const std::optional<Header> header = ReadHeader(in);
  if (!header || !Complete(in, *header)) return {};
  if (!QtScalesExactly(*header)) return DecodePackedPixels(in, *header);
  QImage image;
  if (RunLengthCoded(*header)) {
    // Qt's reader fills this image and leaves the pixels the runs skip
    // untouched: they keep index 0 instead of whatever memory held.
    image = QImage(static_cast<int>(header->width), static_cast<int>(header->height),
                   QImage::Format_Indexed8);
    if (image.isNull()) return {};
    image.fill(0);
  }
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  if (!reader.read(&image)) return {};
  if (header->bitsPerPixel > 8) {
    return {image.convertToFormat(QImage::Format_RGB32), header->bitsPerPixel};
  }
  image = image.convertToFormat(QImage::Format_Indexed8);
  // Indexes past the file's table read as black rather than as nothing.
  QList<QRgb> table = image.colorTable();
  table.resize(256, qRgb(0, 0, 0));
  image.setColorTable(table);
  return {image, header->bitsPerPixel};
}

SkinBitmap LoadSkinBitmapFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return DecodeSkinBitmap(
      std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}
