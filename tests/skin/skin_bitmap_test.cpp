/*
 * Builds bitmap files byte by byte from a short description, decodes them in memory and compares
 * pixels, palette indexes and bit depth with what the bytes say. A test fills a BmpSpec, Build
 * turns it into a whole file and Decode passes that to DecodeSkinBitmap. Broken files have to come
 * back as a null image with a depth of 0. The last two tests go one step further, through
 * CSkinImage and files in a SkinFixture folder.
 */
#include "skin/skin_bitmap.h"

#include <QTest>
#include <cstdint>
#include <vector>

#include "skin/skin_image.h"
#include "support/skin_fixture.h"

namespace {

// The defaults describe a 2 x 2 picture of 24 bits, still without its rows. Nothing checks that
// the fields agree, which is what lets the tests describe impossible files.
struct BmpSpec {
  std::int32_t width = 2;
  std::int32_t height = 2;  // negative: rows from the top
  std::uint16_t bitsPerPixel = 24;
  std::uint32_t compression = 0;
  std::uint32_t headerSize = 40;
  std::vector<QRgb> palette;
  std::vector<std::uint32_t> masks;  // after the header, for bit fields
  QByteArray rows;                   // already padded to 4 bytes
};

// Low byte first, as the format stores its numbers: 0x07E0 goes out as E0 07.
void Put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Header, masks and colour table are put together first, because the 14-byte file header in front
// needs their length: TwoByTwo gives 14 + 40 + 16 = 70 bytes, with the pixels starting at 54.
QByteArray Build(const BmpSpec& s) {
  QByteArray info;
  Put32(info, s.headerSize);
  if (s.headerSize == 12) {
    Put16(info, static_cast<std::uint16_t>(s.width));
    Put16(info, static_cast<std::uint16_t>(s.height));
    Put16(info, 1);
    Put16(info, s.bitsPerPixel);
  } else {
    Put32(info, static_cast<std::uint32_t>(s.width));
    Put32(info, static_cast<std::uint32_t>(s.height));
    Put16(info, 1);
    Put16(info, s.bitsPerPixel);
    Put32(info, s.compression);
    Put32(info, static_cast<std::uint32_t>(s.rows.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, static_cast<std::uint32_t>(s.palette.size()));
    // The fields end at 40 bytes here; the loop only fills up longer headers. A smaller size, such
    // as 20, changes what the header claims and not what is written.
    Put32(info, 0);
    while (static_cast<std::uint32_t>(info.size()) < s.headerSize) info.append('\0');
  }
  for (std::uint32_t mask : s.masks) Put32(info, mask);
  for (QRgb colour : s.palette) {
    info.append(static_cast<char>(qBlue(colour)));
    info.append(static_cast<char>(qGreen(colour)));
    info.append(static_cast<char>(qRed(colour)));
    if (s.headerSize != 12) info.append('\0');
  }
  QByteArray file("BM");
  Put32(file, static_cast<std::uint32_t>(14 + info.size() + s.rows.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + s.rows;
}

// Takes int so that values such as 255 can stand in the list: braces would refuse them for a
// signed char.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// The span only borrows the bytes. Tests pass a temporary and read the picture afterwards, so the
// decoded image has to own its pixels.
SkinBitmap Decode(const QByteArray& bytes) {
  return DecodeSkinBitmap(
      std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// A 2 x 2 picture, 24 bits, bottom row first: blue, green / red, white.
BmpSpec TwoByTwo() {
  BmpSpec s;
  // A pixel is blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes and the row is
  // padded to 8.
  s.rows = Bytes({0, 0, 255, 255, 255, 255, 0, 0,  // bottom: red, white, pad
                  255, 0, 0, 0, 255, 0, 0, 0});    // top: blue, green, pad
  return s;
}

// 4 x 2, run-length coded 8 bits: below, three pixels as they stand
// (1, 0, 1, padded) and a run of one 0; on top, a run of four 1s.
BmpSpec Runs() {
  BmpSpec s;
  s.width = 4;
  s.bitsPerPixel = 8;
  s.compression = 1;
  s.palette = {qRgb(0, 0, 0), qRgb(9, 9, 9)};
  // A count of zero starts an escape: 0, 3 announces three plain indexes, here padded to an even
  // length, 0, 0 ends the line and 0, 1 ends the bitmap. Otherwise count and index make a run, as
  // 4, 1 does.
  s.rows = Bytes({0, 3, 1, 0, 1, 0, 1, 0, 0, 0, 4, 1, 0, 1});
  return s;
}

}  // namespace

class SkinBitmapTest : public QObject {
  Q_OBJECT
 private slots:
  void TrueColourRowsCountFromTheTop() {
    const SkinBitmap bitmap = Decode(Build(TwoByTwo()));
    QCOMPARE(bitmap.fileBitsPerPixel, 24);
    QCOMPARE(bitmap.image.format(), QImage::Format_RGB32);
    QCOMPARE(bitmap.image.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(bitmap.image.pixel(1, 0), qRgb(0, 255, 0));
    QCOMPARE(bitmap.image.pixel(0, 1), qRgb(255, 0, 0));
    QCOMPARE(bitmap.image.pixel(1, 1), qRgb(255, 255, 255));
  }

  void TopDownRowsStayInOrder() {
    BmpSpec s = TwoByTwo();
    s.height = -2;
    const SkinBitmap bitmap = Decode(Build(s));
    QCOMPARE(bitmap.image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(bitmap.image.pixel(0, 1), qRgb(0, 0, 255));
  }

  void PalettisedFilesKeepTheirIndexes_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("compression");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<bool>("sameIndexes");
    // Two pixels per row, indexes 1 and 0 on top, 0 and 1 below.
    QTest::newRow("8 bits") << 8 << 40 << 0 << Bytes({0, 1, 0, 0, 1, 0, 0, 0}) << true;
    // The left pixel is in the high half of the byte: 0x01 is index 0, then 1. With 1 bit per
    // pixel the highest bit comes first, so 0x40 reads 0, 1.
    QTest::newRow("4 bits") << 4 << 40 << 0 << Bytes({0x01, 0, 0, 0, 0x10, 0, 0, 0}) << true;
    // Qt's reader orders a two-colour table its own way; the colours stay.
    QTest::newRow("1 bit") << 1 << 40 << 0 << Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0}) << false;
    QTest::newRow("8 bits, core header") << 8 << 12 << 0 << Bytes({0, 1, 0, 0, 1, 0, 0, 0}) << true;
    // Runs of one pixel each, end of line, again, end of bitmap.
    QTest::newRow("8 bits, run-length coded")
        << 8 << 40 << 1 << Bytes({1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1}) << true;
    // A run of two pixels alternates the two indexes of its byte.
    QTest::newRow("4 bits, run-length coded")
        << 4 << 40 << 2 << Bytes({2, 0x01, 0, 0, 2, 0x10, 0, 1}) << true;
  }
  void PalettisedFilesKeepTheirIndexes() {
    QFETCH(int, bits);
    QFETCH(int, headerSize);
    QFETCH(int, compression);
    QFETCH(QByteArray, rows);
    QFETCH(bool, sameIndexes);
    BmpSpec s;
    s.bitsPerPixel = static_cast<std::uint16_t>(bits);
    s.headerSize = static_cast<std::uint32_t>(headerSize);
    s.compression = static_cast<std::uint32_t>(compression);
    s.palette = {qRgb(0, 0, 0), qRgb(10, 20, 30)};
    // A core header has no colour count: its table is always full.
    if (headerSize == 12) s.palette.resize(std::size_t{1} << bits, qRgb(0, 0, 0));
    s.rows = rows;
    const SkinBitmap bitmap = Decode(Build(s));
    QCOMPARE(bitmap.fileBitsPerPixel, bits);
    QCOMPARE(bitmap.image.format(), QImage::Format_Indexed8);
    const QRgb kZero = qRgb(0, 0, 0);
    const QRgb kOne = qRgb(10, 20, 30);
    QCOMPARE(bitmap.image.pixel(0, 0), kOne);
    QCOMPARE(bitmap.image.pixel(1, 0), kZero);
    QCOMPARE(bitmap.image.pixel(0, 1), kZero);
    QCOMPARE(bitmap.image.pixel(1, 1), kOne);
    if (sameIndexes) {
      QCOMPARE(bitmap.image.pixelIndex(0, 0), 1);
      QCOMPARE(bitmap.image.pixelIndex(1, 0), 0);
      QCOMPARE(bitmap.image.pixelIndex(0, 1), 0);
    }
    // Indexes beyond the file's table read as black.
    QCOMPARE(bitmap.image.colorTable().size(), 256);
  }

  void PackedPixelsFollowTheirMasks() {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bitsPerPixel = 16;
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x001F};  // 5-6-5
    s.rows = Bytes({0xE0, 0x07, 0, 0});  // pure green
    QCOMPARE(Decode(Build(s)).image.pixel(0, 0), qRgb(0, 255, 0));
    // Without masks, 16 bits mean five for each colour: 00 7C reads as 0x7C00, which has all the
    // red bits set.
    s.compression = 0;
    s.masks.clear();
    s.rows = Bytes({0x00, 0x7C, 0, 0});  // 5-5-5 red
    QCOMPARE(Decode(Build(s)).image.pixel(0, 0), qRgb(255, 0, 0));
    s.bitsPerPixel = 32;
    s.compression = 3;
    s.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};  // 10-10-10
    // The pixel is 0x200003FF: red is 512 of 1023, which scales to 127.6 and is expected as 127.
    // Taking just the top eight of its ten bits would give 128.
    s.rows = Bytes({0xFF, 0x03, 0, 0x20});           // blue, and half a red
    QCOMPARE(Decode(Build(s)).image.pixel(0, 0), qRgb(127, 0, 255));
    s.masks = {0xFF0000, 0xFF00, 0xFF};
    s.rows = Bytes({0x30, 0x20, 0x10, 0xFF});
    QCOMPARE(Decode(Build(s)).image.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
  }

  void RunLengthCodedFilesLoad() {
    const SkinBitmap bitmap = Decode(Build(Runs()));
    QCOMPARE(bitmap.fileBitsPerPixel, 8);
    QCOMPARE(bitmap.image.format(), QImage::Format_Indexed8);
    const int expected[2][4] = {{1, 1, 1, 1}, {1, 0, 1, 0}};
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) QCOMPARE(bitmap.image.pixelIndex(x, y), expected[y][x]);
    }
  }

  void PixelsTheRunsSkipAreIndexZero() {
    // One pixel below, then the end of the bitmap; index 0 is not black.
    BmpSpec s = Runs();
    s.palette = {qRgb(1, 2, 3), qRgb(9, 9, 9)};
    s.rows = Bytes({1, 1, 0, 1});
    const QImage image = Decode(Build(s)).image;
    QCOMPARE(image.pixelIndex(0, 1), 1);
    // Covers the rest of the started row and the row never reached. Both index and colour are
    // checked, so a picture merely blacked out would fail.
    for (const QPoint at : {QPoint(1, 1), QPoint(3, 1), QPoint(0, 0), QPoint(3, 0)}) {
      QCOMPARE(image.pixelIndex(at), 0);
      QCOMPARE(image.pixel(at), qRgb(1, 2, 3));
    }
  }

  void QtWrittenFilesLoad() {
    // Qt writes 8 bits per pixel only for more than 16 colours.
    QImage indexed = Indexed(3, 2, 1);
    indexed.setColor(1, qRgb(200, 100, 50));
    indexed.setPixel(2, 1, 0);
    const SkinBitmap bitmap = Decode(BmpBytes(indexed));
    QCOMPARE(bitmap.fileBitsPerPixel, 8);
    QCOMPARE(bitmap.image.pixelIndex(2, 1), 0);
    QCOMPARE(bitmap.image.pixel(0, 0), qRgb(200, 100, 50));
  }

  void MalformedFilesDecodeToNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = Build(TwoByTwo());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a bitmap") << QByteArray("GIF89a").append(good.mid(6));
    QTest::newRow("header cut") << good.left(20);
    // The missing byte is mere padding of the top row, yet the row counts as cut.
    QTest::newRow("last row cut") << good.left(good.size() - 1);
    BmpSpec s = TwoByTwo();
    s.width = 0;
    QTest::newRow("no width") << Build(s);
    s = TwoByTwo();
    s.height = 0;
    QTest::newRow("no height") << Build(s);
    s = TwoByTwo();
    // 2^30 pixels of 24 bits are 6 x 2^32 bits: a row length worked out in 32 bits would wrap to 0
    // and seem to fit the file.
    s.width = 1 << 30;
    QTest::newRow("huge width") << Build(s);
    s = TwoByTwo();
    // Here a single row is fine, but 2^30 rows of 8 bytes make 2^33, which also wraps to 0 in 32
    // bits.
    s.height = -(1 << 30);
    QTest::newRow("huge top-down height") << Build(s);
    s = TwoByTwo();
    s.compression = 1;
    QTest::newRow("run-length coded true colour") << Build(s);
    s = BmpSpec{};
    s.bitsPerPixel = 8;
    s.compression = 1;
    s.palette = {qRgb(0, 0, 0)};
    // Both lines are complete, two pixels each; what is missing is the closing 0, 1, and that
    // alone is reason to refuse.
    s.rows = Bytes({2, 0, 0, 0, 2, 0});
    QTest::newRow("runs without their end") << Build(s);
    s.rows = Bytes({2, 0, 0, 0, 0, 4, 0, 0, 0});
    QTest::newRow("runs cut in a stretch of pixels") << Build(s);
    s = TwoByTwo();
    s.bitsPerPixel = 7;
    QTest::newRow("seven bits") << Build(s);
    s = TwoByTwo();
    s.headerSize = 20;
    QTest::newRow("unknown header") << Build(s);
    s = BmpSpec{};
    s.bitsPerPixel = 1;
    s.palette = {qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2)};
    s.rows = Bytes({0, 0, 0, 0, 0, 0, 0, 0});
    QTest::newRow("more colours than indexes") << Build(s);
    s = TwoByTwo();
    s.bitsPerPixel = 32;
    s.compression = 3;
    // The red mask has a gap in the middle, so its bits do not form one number.
    s.masks = {0xFF00FF, 0xFF00, 0xFF};
    s.rows = QByteArray(16, '\0');
    QTest::newRow("split mask") << Build(s);
    QByteArray offset = good;
    // Bytes 10 to 13 hold where the pixels start. 54 becomes 0x7F00007F, far past the end but
    // still positive as a signed number.
    offset[10] = '\x7F';
    offset[13] = '\x7F';
    QTest::newRow("pixels past the end") << offset;
  }
  void MalformedFilesDecodeToNothing() {
    QFETCH(QByteArray, bytes);
    const SkinBitmap bitmap = Decode(bytes);
    QVERIFY(bitmap.image.isNull());
    QCOMPARE(bitmap.fileBitsPerPixel, 0);
  }

  void EveryTruncationDecodesToNothing() {
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(9, 9, 9)});
    indexed.fill(1);
    for (const QByteArray& whole :
         {Build(TwoByTwo()), BmpBytes(indexed), BmpBytes(Solid(5, 3, Qt::red)), Build(Runs())}) {
      // Without this check a file that never decodes would pass the loop below.
      QVERIFY(!Decode(whole).image.isNull());
      for (qsizetype length = 0; length < whole.size(); ++length) {
        QVERIFY2(Decode(whole.left(length)).image.isNull(), qPrintable(QString::number(length)));
      }
    }
  }

  void BrokenSkinFilesLeaveTheImageEmpty() {
    SkinFixture skin;
    skin.PutBytes("cut.bmp", Build(TwoByTwo()).left(40));
    skin.PutText("text.bmp", "[not a bitmap]\n");
    skin.Put("good.bmp", Solid(4, 4, Qt::green));
    CSkinImage image;
    // Loading a good picture first matters: the first failed Reload then has something to throw
    // away.
    QCOMPARE(image.LoadFromSkin("good.bmp"), 0);
    for (const char* name : {"cut.bmp", "text.bmp", "missing.bmp", ""}) {
      QVERIFY(image.Reload(name) != 0);
      QVERIFY(image.IsNull());
      QCOMPARE(image.GetPixel(1, 1), ColourRef{0});
      QVERIFY(image.Keyed(0).isNull());
    }
  }

  void PixelOneOneGivesTheColour() {
    SkinFixture skin;
    QImage picture = Solid(3, 3, Qt::white);
    picture.setPixel(1, 1, qRgb(0x12, 0x34, 0x56));
    skin.Put("colour.bmp", picture);
    CSkinImage image;
    QCOMPARE(image.LoadFromSkin("colour.bmp"), 0);
    // A ColourRef has red in the lowest byte, so 0x12, 0x34, 0x56 reads 0x563412; ColourOf turns
    // it round again.
    QCOMPARE(image.GetPixel(1, 1), ColourRef{0x563412});
    QCOMPARE(ColourOf(image.GetPixel(1, 1)), QColor(0x12, 0x34, 0x56));
  }
};

QTEST_MAIN(SkinBitmapTest)
#include "skin_bitmap_test.moc"
