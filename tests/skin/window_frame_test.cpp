/*
 * Checks how a skin's pictures become a painted window frame, a tiled background, a title strip
 * and a window shape. Each test makes a SkinFixture first, writes BMP files into it, and only then
 * loads a WindowSkin or CSkinImage, since loading looks in the fixture's folder. Painting tests
 * draw on an image in memory and read single pixels back; shape tests examine the returned region.
 */
#include "skin/window_frame.h"

#include <QFile>
#include <QPainter>
#include <QTest>

#include "support/skin_fixture.h"

namespace {

// A pixel's colour tells which piece painted it. The two side bars share a colour, as do the two
// bottom corners, so those are told apart by position alone.
const QColor kTitleLeft(200, 0, 0);
const QColor kTitleRight(0, 200, 0);
const QColor kTitleMid(0, 0, 200);
const QColor kSide(200, 200, 0);
const QColor kBottom(0, 200, 200);
const QColor kCorner(200, 0, 200);
const QColor kBack(90, 90, 90);
const QColor kTileMark(250, 120, 10);

// Every frame piece 10 pixels wide and high, in colours of its own.
void PutFrame(const SkinFixture& skin) {
  skin.Put("TitleLeftTop.bmp", Solid(10, 10, kTitleLeft));
  skin.Put("TitleRightTop.bmp", Solid(10, 10, kTitleRight));
  // The middle and bar pieces are only 4 pixels along the direction in which they must fill the
  // window, so covering the whole edge proves they were extended.
  skin.Put("TitleBarMid.bmp", Solid(4, 10, kTitleMid));
  skin.Put("LeftBar.bmp", Solid(10, 4, kSide));
  skin.Put("RightBar.bmp", Solid(10, 4, kSide));
  skin.Put("BottomBar.bmp", Solid(4, 10, kBottom));
  skin.Put("BottomLeft.bmp", Solid(10, 10, kCorner));
  skin.Put("BottomRight.bmp", Solid(10, 10, kCorner));
}

// A 64 x 64 tile marked at its top-left pixel.
void PutBackground(const SkinFixture& skin) {
  QImage tile = Solid(64, 64, kBack);
  tile.setPixelColor(0, 0, kTileMark);
  skin.Put("mainback.bmp", tile);
}

// White is none of the skin colours, so a pixel left unpainted fails any comparison with them. The
// result of PaintWindowSkin is dropped here; the test without a background calls it directly to
// check it.
QImage Painted(const WindowSkin& windowSkin, QSize client = QSize(300, 200)) {
  QImage surface(client, QImage::Format_RGB32);
  surface.fill(Qt::white);
  QPainter painter(&surface);
  PaintWindowSkin(painter, client, windowSkin, 0);
  return surface;
}

// An 8-bit outline: index 1 inside, index 0 on its one-pixel border.
QImage Outline(int width, int height) {
  QImage outline = Indexed(width, height, 1);
  for (int x = 0; x < width; ++x) {
    outline.setPixel(x, 0, 0);
    outline.setPixel(x, height - 1, 0);
  }
  for (int y = 0; y < height; ++y) {
    outline.setPixel(0, y, 0);
    outline.setPixel(width - 1, y, 0);
  }
  return outline;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for its namesake. Every test builds its own fixture, so none relies on files left by another.
class WindowFrameTest : public QObject {
  Q_OBJECT
 private slots:
  void FramePiecesSitWhereTheWindowPutsThem() {
    SkinFixture skin;
    PutBackground(skin);
    PutFrame(skin);
    WindowSkin windowSkin;
    windowSkin.Load();
    QVERIFY(windowSkin.HasFrame());
    const QImage surface = Painted(windowSkin);
    // Right-hand pieces sit one pixel past flush: 300 - 10 + 1.
    QCOMPARE(surface.pixelColor(290, 5), kTitleMid);
    QCOMPARE(surface.pixelColor(291, 5), kTitleRight);
    QCOMPARE(surface.pixelColor(299, 5), kTitleRight);
    // The middle is stretched over 300 - 10 - 10 + 1 = 281 pixels from x = 10.
    QCOMPARE(surface.pixelColor(9, 5), kTitleLeft);
    QCOMPARE(surface.pixelColor(10, 5), kTitleMid);
    // The last of the 281 stretched columns, 10 + 280 = 290, on the last title row, 9. Row 10
    // below already shows the background.
    QCOMPARE(surface.pixelColor(10 + 280, 9), kTitleMid);
    QCOMPARE(surface.pixelColor(150, 10), kBack);
    // Side bars between the top and bottom corners.
    QCOMPARE(surface.pixelColor(0, 10), kSide);
    // Bottom pieces start at 200 - 10 = 190, so 189 is the last row of the side bar.
    QCOMPARE(surface.pixelColor(9, 189), kSide);
    QCOMPARE(surface.pixelColor(291, 100), kSide);
    QCOMPARE(surface.pixelColor(290, 100), kBack);
    QCOMPARE(surface.pixelColor(0, 190), kCorner);
    QCOMPARE(surface.pixelColor(291, 199), kCorner);
    QCOMPARE(surface.pixelColor(10, 195), kBottom);
    QCOMPARE(surface.pixelColor(290, 195), kBottom);
  }

  void BackgroundTilesCoverTheClient() {
    SkinFixture skin;
    PutBackground(skin);
    WindowSkin windowSkin;
    windowSkin.Load();
    const QImage surface = Painted(windowSkin);
    int marks = 0;
    for (int y = 0; y < surface.height(); ++y) {
      for (int x = 0; x < surface.width(); ++x) {
        if (surface.pixelColor(x, y) != kTileMark) continue;
        ++marks;
        QCOMPARE(x % 64, 0);
        QCOMPARE(y % 64, 0);
      }
    }
    // Tiles start at x = 0, 64, 128, 192, 256 and y = 0, 64, 128, 192. The last column and row are
    // cut off by the client edge but still show their marks.
    QCOMPARE(marks, 5 * 4);
    QCOMPARE(surface.pixelColor(299, 199), kBack);
  }

  void OneMissingPieceLeavesNoFrame() {
    SkinFixture skin;
    PutBackground(skin);
    PutFrame(skin);
    QFile::remove(skin.SkinPath("BottomBar.bmp"));
    WindowSkin windowSkin;
    windowSkin.Load();
    QVERIFY(!windowSkin.HasFrame());
    const QImage surface = Painted(windowSkin);
    // These points fall on the title pieces, the left bar and the bottom left corner, whose files
    // all exist. Losing the bottom bar alone must keep every one of them from being drawn.
    for (const QPoint& p :
         {QPoint(5, 5), QPoint(295, 5), QPoint(150, 5), QPoint(5, 100), QPoint(5, 195)}) {
      QVERIFY(surface.pixelColor(p) == kBack || surface.pixelColor(p) == kTileMark);
    }
  }

  void WithoutBackgroundTheDefaultPaintingRuns() {
    SkinFixture skin;
    PutFrame(skin);
    WindowSkin windowSkin;
    windowSkin.Load();
    QImage surface(300, 200, QImage::Format_RGB32);
    QPainter painter(&surface);
    // The frame is complete here, so the false result comes from the missing background alone.
    QVERIFY(!PaintWindowSkin(painter, surface.size(), windowSkin, 0));
  }

  void TitleStripIsTheMiddlePiecesHeight() {
    SkinFixture skin;
    WindowSkin windowSkin;
    windowSkin.Load();
    // With an empty skin folder the strip is empty. The same object is then loaded again, so Load
    // must pick up files added since the previous call.
    QVERIFY(TitleStrip(300, windowSkin).isEmpty());
    PutFrame(skin);
    windowSkin.Load();
    QCOMPARE(TitleStrip(300, windowSkin), QRect(0, 0, 300, 10));
  }

  void OutlineCutsPixelsOfTheKeyIndex_data() {
    QTest::addColumn<uint>("key");
    QTest::addColumn<int>("cornerIndex");
    QTest::addColumn<bool>("cornerCut");
    // The key is compared with the pixel's palette index, not its colour. Entry 5 is black in the
    // table from Indexed, yet key 5 cuts it; magenta is larger than any index and cuts nothing.
    QTest::newRow("black key, index 0") << 0u << 0 << true;
    QTest::newRow("magenta key, index 0") << 0xFF00FFu << 0 << false;
    QTest::newRow("key 5, index 5") << 5u << 5 << true;
    // Indexes from 128 up widen to negative numbers: no colour equals them.
    QTest::newRow("key 200, index 200") << 200u << 200 << false;
  }
  void OutlineCutsPixelsOfTheKeyIndex() {
    QFETCH(uint, key);
    QFETCH(int, cornerIndex);
    QFETCH(bool, cornerCut);
    SkinFixture skin;
    QImage outline = Outline(20, 10);
    // (1, 1) is the first pixel inside the margin, so only the key decides whether it stays.
    outline.setPixel(1, 1, static_cast<uint>(cornerIndex));
    skin.Put("OutLine.bmp", outline);
    CSkinImage image;
    QCOMPARE(image.LoadFromSkin("OutLine.bmp"), 0);
    QCOMPARE(image.GetBPP(), 8);
    const std::optional<QRegion> shape = WindowShape(image, key);
    QVERIFY(shape.has_value());
    // The client less a one-pixel margin, whatever the border holds.
    QCOMPARE(shape->boundingRect(), QRect(1, 1, 18, 8));
    QVERIFY(!shape->contains(QPoint(0, 0)));
    QVERIFY(!shape->contains(QPoint(19, 5)));
    QVERIFY(shape->contains(QPoint(2, 2)));
    QCOMPARE(shape->contains(QPoint(1, 1)), !cornerCut);
    int area = 0;
    for (const QRect& r : *shape) area += r.width() * r.height();
    // The margin leaves 18 x 8 = 144 pixels, or 143 with the corner cut. The bounding rectangle
    // stays the same either way, because the rest of row 1 and column 1 remains.
    QCOMPARE(area, 18 * 8 - (cornerCut ? 1 : 0));
  }

  void BorderOfTheKeyIndexIsCutAway() {
    SkinFixture skin;
    QImage outline = Outline(20, 10);
    for (int x = 1; x < 19; ++x) outline.setPixel(x, 1, 0);  // a second border row
    skin.Put("OutLine.bmp", outline);
    CSkinImage image;
    image.LoadFromSkin("OutLine.bmp");
    // Key 0 removes all of row 1, so the top moves from 1 to 2 and the height drops from 8 to 7.
    // The magenta key matches no index and keeps that row.
    QCOMPARE(WindowShape(image, 0)->boundingRect(), QRect(1, 2, 18, 7));
    QCOMPARE(WindowShape(image, 0xFF00FF)->boundingRect(), QRect(1, 1, 18, 8));
  }

  void OutlineThatIsNotEightBitsLeavesTheRegion() {
    SkinFixture skin;
    skin.Put("OutLine.bmp", Solid(20, 10, Qt::black));
    CSkinImage image;
    QCOMPARE(image.LoadFromSkin("OutLine.bmp"), 0);
    QCOMPARE(image.GetBPP(), 24);
    // No value is different from an empty region: it means the outline gives no shape at all. A
    // destroyed image must answer the same way.
    QVERIFY(!WindowShape(image, 0).has_value());
    image.Destroy();
    QVERIFY(!WindowShape(image, 0).has_value());
  }
};

// Supplies main with a Qt application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(WindowFrameTest)
#include "window_frame_test.moc"
