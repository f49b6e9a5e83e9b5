/*
 * Loads plain-coloured pictures into the skinned controls, draws the controls into images and
 * checks which colour ended up where; sizes, positions, tooltips and signals are checked
 * alongside. In the drawing tests a SkinFixture holds the pictures, the control loads them by file
 * name, Rendered gives the image and ColumnsOf, InkSpan or ClosestTo reads it. The expected
 * columns follow from the picture widths, so changing a picture's size means working out the
 * numbers again. The label test alone sets CurrentSkin(), and takes its background out again at
 * the end.
 */
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

#include "skin/skin_combo_box.h"
#include "skin/skin_header_ctrl.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_state.h"
#include "skin/skin_static.h"
#include "support/skin_fixture.h"

namespace {

// Far enough apart that an exact match tells the parts of a control from each other.
const QColor kTrack(60, 60, 60);
const QColor kFill(20, 180, 40);
const QColor kThumb(200, 200, 20);

// Columns of the drawn picture in the given colour.
QList<int> ColumnsOf(const QImage& image, int y, const QColor& colour) {
  // Columns come in rising order, so first() and last() are the edges and the count shows gaps.
  // Colours must match exactly. The list may be empty, and first() must not be called on it then.
  QList<int> columns;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixelColor(x, y) == colour) columns.append(x);
  }
  return columns;
}

// How close the picture comes to the colour anywhere (sum of channel differences).
int ClosestTo(const QImage& image, const QColor& colour) {
  // 765 is the greatest difference there can be, black against white; 0 is an exact hit. Text
  // needs this measure since smoothing may keep thin strokes from their full colour.
  int closest = 3 * 255;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      closest = std::min(closest, std::abs(c.red() - colour.red()) +
                                      std::abs(c.green() - colour.green()) +
                                      std::abs(c.blue() - colour.blue()));
    }
  }
  return closest;
}

// Leftmost and rightmost column where anything differs from the background.
std::pair<int, int> InkSpan(const QImage& image, const QRect& area, const QColor& background) {
  // Both ends start outside the area, the wrong way round. If nothing differs they stay so, and
  // right is -1, which the case without text looks for.
  int left = area.right() + 1;
  int right = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return {left, right};
}

// A progress bar of that trough width and fill, loaded as from a skin.
void LoadProgressSkin(SkinFixture& skin, CSkinProgress& progress, int width, const QColor& fill) {
  // The bar takes its size from the trough. The fill is 6 pixels wide, so anything longer has to
  // be made by repeating or stretching it. May be called again to change the skin of a bar in use.
  skin.Put("ProgressBar.bmp", Solid(width, 16, kTrack));
  skin.Put("ProgressSel.bmp", Solid(6, 16, fill));
  progress.LoadBitmaps("ProgressBar.bmp", "ProgressSel.bmp");
}

}  // namespace

class SkinnedControlsTest : public QObject {
  Q_OBJECT
 private slots:
  void ProgressFillsFromFourPixelsIn_data() {
    QTest::addColumn<uint>("minimum");
    QTest::addColumn<uint>("maximum");
    QTest::addColumn<uint>("position");
    QTest::addColumn<int>("lastFilled");
    // 208 pixels less 4 at each end leave 200. Half of them is 100 columns, 4 to 103; all of them
    // end at 203. With a range of 50 to 150 the position 100 is half again, since the minimum is
    // taken off first.
    QTest::newRow("half") << 0u << 100u << 50u << 103;
    QTest::newRow("full") << 0u << 100u << 100u << 203;
    QTest::newRow("beyond the range") << 0u << 100u << 150u << 203;
    QTest::newRow("half of a range above zero") << 50u << 150u << 100u << 103;
    QTest::newRow("full range above zero") << 50u << 150u << 150u << 203;
  }
  void ProgressFillsFromFourPixelsIn() {
    QFETCH(uint, minimum);
    QFETCH(uint, maximum);
    QFETCH(uint, position);
    QFETCH(int, lastFilled);
    SkinFixture skin;
    CSkinProgress progress;
    LoadProgressSkin(skin, progress, 208, kFill);
    QCOMPARE(progress.size(), QSize(208, 16));
    // Range first: SetPos() cuts the position to the range in force, and 150 would be lost against
    // the starting maximum of 100.
    progress.SetRange(minimum, maximum);
    progress.SetPos(position);
    const QList<int> filled = ColumnsOf(Rendered(progress), 8, kFill);
    QCOMPARE(filled.first(), 4);
    QCOMPARE(filled.last(), lastFilled);
    QCOMPARE(filled.size(), lastFilled - 3);
  }

  // A line over the bar stays inside it, a long one in a smaller font or
  // cut, and the bar keeps its skin's size; none draws nothing. On a dark
  // trough it is drawn in white, on a light fill in black.
  void ProgressTextStaysInsideTheBar_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QString();
    QTest::newRow("short") << QString("2 of 5");
    QTest::newRow("long") << QString("12 converted, 3 failed, 1 cancelled, and then some more");
  }
  void ProgressTextStaysInsideTheBar() {
    QFETCH(QString, text);
    SkinFixture skin;
    CSkinProgress progress;
    LoadProgressSkin(skin, progress, 148, kFill);
    progress.SetText(text);
    QCOMPARE(progress.Text(), text);
    QCOMPARE(progress.size(), QSize(148, 16));
    const QImage trough = Rendered(progress);
    // The position is still 0 and nothing is filled, so whatever differs from the trough is text.
    const auto [left, right] = InkSpan(trough, progress.rect(), kTrack);
    if (text.isEmpty()) {
      QCOMPARE(right, -1);
      return;
    }
    QVERIFY(right >= 0);
    QVERIFY2(left >= 4 && right < 148 - 4, qPrintable(QString("%1..%2").arg(left).arg(right)));
    QVERIFY(ClosestTo(trough, Qt::white) < 200);
    // The trough itself is 180 from black, so the limit of 150 allows it and catches text in
    // black.
    QVERIFY(ClosestTo(trough, Qt::black) > 150);

    // New pictures, same text. At 100 the light fill lies under the whole line, and the ink has to
    // turn dark.
    LoadProgressSkin(skin, progress, 148, QColor(200, 230, 200));
    progress.SetPos(100);
    QVERIFY(ClosestTo(Rendered(progress), Qt::black) < 200);
  }

  void ProgressRangeAndPositionAreKeptInOrder() {
    CSkinProgress progress;
    QCOMPARE(progress.GetPos(), 0u);
    progress.SetPos(150);
    QCOMPARE(progress.GetPos(), 100u);
    // Limits given the wrong way round work as 0 to 100: 50 then fills half of the 200 pixels left
    // by the margins.
    progress.SetRange(100, 0);
    progress.SetPos(50);
    QCOMPARE(progress.FilledWidth(208), 100);
    progress.SetRange(30, 60);
    progress.SetPos(10);
    QCOMPARE(progress.GetPos(), 30u);
    // An empty range fills nothing and divides by nothing.
    progress.SetRange(7, 7);
    progress.SetPos(9);
    QCOMPARE(progress.GetPos(), 7u);
    QCOMPARE(progress.FilledWidth(208), 0);
  }

  void SliderSelectionSpansTheTrackBetweenEndZones() {
    SkinFixture skin;
    skin.Put("SliderAxis.bmp", Solid(216, 20, kTrack));
    skin.Put("SilderAxisSel.bmp", Solid(4, 20, kFill));
    skin.Put("SliderBtn.bmp", Solid(4, 20, kThumb));
    CSkinSliderCtrl slider;
    slider.LoadBitmaps("SliderAxis.bmp", "SilderAxisSel.bmp", "SliderBtn.bmp");
    QCOMPARE(slider.size(), QSize(216, 20));
    slider.SetRangeAndSelection(0, 100);
    slider.SetSelection(25, 75);
    // An end zone of 8 pixels on each side leaves 200 of 216 for the track: 25 is at 8 + 50 = 58,
    // 75 at 158. The second number is one past the end, so the last column drawn is 157.
    QCOMPARE(slider.SelectionSpan(), std::make_pair(58, 158));
    const QList<int> selected = ColumnsOf(Rendered(slider), 10, kFill);
    QCOMPARE(selected.first(), 58);
    QCOMPARE(selected.last(), 157);
    // The position is 0, at column 8, and the thumb of 4 pixels is centred on it.
    QCOMPARE(ColumnsOf(Rendered(slider), 10, kThumb), (QList<int>{6, 7, 8, 9}));
  }

  // An end zone steps once, reported at once and again at the release; a
  // press elsewhere on the track jumps there, reported at the release.
  void PressMovesThePosition_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("endZone");
    // The slider starts at 50 and an end zone moves it by one. On the track the place counts: (158
    // - 8) / 200 of 100 is 75. Column 208 still belongs to the track and gives the full 100.
    QTest::newRow("left end zone") << 3 << 49 << true;
    QTest::newRow("right end zone") << 213 << 51 << true;
    QTest::newRow("track ahead") << 158 << 75 << false;
    QTest::newRow("track behind") << 58 << 25 << false;
    QTest::newRow("track's end") << 208 << 100 << false;
  }
  void PressMovesThePosition() {
    QFETCH(int, x);
    QFETCH(int, position);
    QFETCH(bool, endZone);
    CSkinSliderCtrl slider;
    slider.resize(216, 20);
    slider.SetRangeAndSelection(0, 100);
    slider.SetPos(50);
    QSignalSpy scrolled(&slider, &CSkinSliderCtrl::Scrolled);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QCOMPARE(slider.GetPos(), position);
    // Gives a signal sent through the event queue time to arrive; without it the count could be
    // too low.
    QCoreApplication::processEvents();
    QCOMPARE(scrolled.count(), endZone ? 1 : 0);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QCoreApplication::processEvents();
    QCOMPARE(slider.GetPos(), position);
    QCOMPARE(scrolled.count(), endZone ? 2 : 1);
  }

  void SliderWithAnEmptyRangeDrawsItsSelectionAtTheStart() {
    SkinFixture skin;
    skin.Put("SliderAxis.bmp", Solid(216, 20, kTrack));
    skin.Put("SilderAxisSel.bmp", Solid(4, 20, kFill));
    CSkinSliderCtrl slider;
    slider.LoadBitmaps("SliderAxis.bmp", "SilderAxisSel.bmp", "");
    slider.SetRangeAndSelection(0, 0);
    // Start and end fall together at the track's first column, without a division by the empty
    // range. No thumb is loaded that could cover it.
    QCOMPARE(slider.SelectionSpan(), std::make_pair(8, 8));
    QVERIFY(ColumnsOf(Rendered(slider), 10, kFill).isEmpty());
  }

  void HeaderItemsAreDrawnFromTheSkin() {
    const QColor back(230, 230, 240);
    const QColor separator(120, 0, 0);
    SkinFixture skin;
    skin.Put("LstHeader.bmp", Solid(8, 24, back));
    skin.Put("LstHeaderSep.bmp", Solid(2, 24, separator));
    skin.Put("LstTextColor.bmp", Solid(4, 4, QColor(0, 0, 150)));
    CSkinListCtrl list;
    list.resize(400, 200);
    list.LoadHeaderBitmaps("LstHeader.bmp", "LstHeaderSep.bmp", "LstTextColor.bmp");
    QStandardItemModel rows(0, 3);
    rows.setHorizontalHeaderLabels(
        {QStringLiteral("Files"), QStringLiteral("Centred"), QString(60, QLatin1Char('W'))});
    // Header items exist only once the labels are set; before that horizontalHeaderItem() returns
    // null.
    rows.horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
    list.setModel(&rows);
    // Widths can be set only for columns the model has brought, so this follows setModel(). Items
    // then start at 0, 120 and 240.
    for (int column = 0; column < 3; ++column) list.setColumnWidth(column, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    CSkinHeaderCtrl& header = *list.Header();
    const QImage shown = Rendered(header);
    const int y = header.height() / 2;
    // A separator before every item but the first.
    QCOMPARE(shown.pixelColor(0, y), back);
    QCOMPARE(shown.pixelColor(120, y), separator);
    QCOMPARE(shown.pixelColor(241, y), separator);
    // Centred text between 5-pixel margins.
    const auto [left, right] = InkSpan(shown, QRect(122, 0, 118, header.height()), back);
    // The item runs from 120 to 239, so 5 pixels on each side leave 125 to 234. The space left
    // over must be the same on both sides, give or take 2 pixels for rounding and glyph edges.
    QVERIFY(left >= 125 && right <= 234);
    QVERIFY(std::abs((left - 125) - (234 - right)) <= 2);
    // Too long: cut short with an ellipsis, inside the right margin.
    const auto [longLeft, longRight] = InkSpan(shown, QRect(242, 0, 118, header.height()), back);
    QVERIFY(longLeft >= 245);
    QVERIFY(longRight <= 354);
    QVERIFY(longRight > 330);
  }

  void ListColoursComeFromPixelOneOne() {
    SkinFixture skin;
    skin.Put("lstbk.bmp", Solid(4, 4, QColor(20, 30, 40)));
    skin.Put("lstfr.bmp", Solid(4, 4, QColor(220, 230, 240)));
    CSkinListCtrl list;
    const QColor before = list.palette().color(QPalette::Text);
    // One file is missing in each of the two calls. The colour it stands for stays as it was,
    // first the text's, then the background's, while the other one is taken from its picture.
    list.LoadColourBitmaps("lstbk.bmp", "missing.bmp");
    QCOMPARE(list.palette().color(QPalette::Base), QColor(20, 30, 40));
    QCOMPARE(list.palette().color(QPalette::Text), before);
    list.LoadColourBitmaps("missing.bmp", "lstfr.bmp");
    QCOMPARE(list.palette().color(QPalette::Base), QColor(20, 30, 40));
    QCOMPARE(list.palette().color(QPalette::Text), QColor(220, 230, 240));
  }

  // With the files, the skin's colours; without, the platform's, also
  // after a skin that had them.
  void ListHighlightComesFromTheSkinOrThePlatform() {
    SkinFixture skin;
    skin.Put("lstselbk.bmp", Solid(4, 4, QColor(200, 90, 30)));
    skin.Put("lstselfr.bmp", Solid(4, 4, QColor(250, 245, 240)));
    CSkinListCtrl list;
    const QPalette platform = QApplication::palette(&list);
    list.LoadHighlightBitmaps("lstselbk.bmp", "lstselfr.bmp");
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      QCOMPARE(list.palette().color(group, QPalette::Highlight), QColor(200, 90, 30));
      QCOMPARE(list.palette().color(group, QPalette::HighlightedText), QColor(250, 245, 240));
    }
    // Unlike LoadColourBitmaps(), which keeps the last colour, missing files here put the
    // platform's back, so one skin's highlight does not stay under the next.
    list.LoadHighlightBitmaps("missing.bmp", "missing.bmp");
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      QCOMPARE(list.palette().color(group, QPalette::Highlight),
               platform.color(group, QPalette::Highlight));
      QCOMPARE(list.palette().color(group, QPalette::HighlightedText),
               platform.color(group, QPalette::HighlightedText));
    }
  }

  // Only texts that do not show whole get a tooltip; one the model gives
  // comes first. The tooltip shows on hovering.
  void ListToolTipsShowWhatIsCut() {
    CSkinListCtrl list;
    QStandardItemModel rows;
    rows.appendRow({new QStandardItem(QStringLiteral("/a/rather/long/folder/name/a.avi")),
                    new QStandardItem(QStringLiteral("A status much too long for its column"))});
    rows.appendRow({new QStandardItem(QStringLiteral("/b.avi")), new QStandardItem("OK")});
    list.setModel(&rows);
    list.setColumnWidth(0, 120);
    list.setColumnWidth(1, 80);
    list.resize(220, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.ToolTipAt(0, 0), QStringLiteral("/a/rather/long/folder/name/a.avi"));
    QCOMPARE(list.ToolTipAt(1, 0), QString());
    QCOMPARE(list.ToolTipAt(0, 1), QStringLiteral("A status much too long for its column"));
    QCOMPARE(list.ToolTipAt(1, 1), QString());
    // "OK" fits its column, so this tip can only come from the model.
    rows.item(1, 1)->setToolTip(QStringLiteral("given"));
    QCOMPARE(list.ToolTipAt(1, 1), QStringLiteral("given"));

    const QPoint at = list.visualRect(rows.index(0, 1)).center();
    // The viewport receives the event because visualRect() counts from its corner; the tooltip
    // itself is placed in screen coordinates, hence both points.
    QHelpEvent hover(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &hover);
    QCOMPARE(QToolTip::text(), QStringLiteral("A status much too long for its column"));
    // The tooltip belongs to the application, not to this list, and could otherwise stay for later
    // tests.
    QToolTip::hideText();
  }

  // A dark list's empty check box has an edge that shows: the style shades
  // it from a colour between the list's text and background.
  void UncheckedBoxShowsOnADarkList() {
    SkinFixture skin;
    const QColor back(35, 39, 47);
    skin.Put("lstbk.bmp", Solid(4, 4, back));
    skin.Put("lstfr.bmp", Solid(4, 4, QColor(223, 228, 234)));
    CSkinListCtrl list;
    list.LoadColourBitmaps("lstbk.bmp", "lstfr.bmp");
    list.setShowGrid(false);
    QStandardItemModel rows;
    auto* box = new QStandardItem();  // nothing but the box
    box->setCheckable(true);
    box->setCheckState(Qt::Unchecked);
    rows.appendRow(box);
    list.setModel(&rows);
    list.setColumnWidth(0, 150);
    list.resize(200, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage shown = Rendered(*list.viewport());
    // One pixel is left off all round so that the cell's border cannot be taken for the box.
    const QRect cell = list.visualRect(rows.index(0, 0)).adjusted(1, 1, -1, -1);
    int farthest = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x < cell.left() + 24; ++x) {
        const QColor c = shown.pixelColor(x, y);
        // The strongest contrast in the first 24 columns, where the box is drawn, is kept. List
        // text would differ from the background by 564, so 150 asks for a visible edge, not a
        // bright one.
        farthest =
            std::max(farthest, std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                                   std::abs(c.blue() - back.blue()));
      }
    }
    QVERIFY2(farthest >= 150, qPrintable(QString::number(farthest)));
  }

  void ListAsksForItsMenuOnTheRightButtonOnly() {
    CSkinListCtrl list;
    list.resize(200, 100);
    list.show();
    QSignalSpy menu(&list, &CSkinListCtrl::MenuRequested);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    QCOMPARE(menu.count(), 0);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(20, 30));
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toPoint(), list.viewport()->mapToGlobal(QPoint(20, 30)));
  }

  void ComboItemsUseTheLookOfTheirState_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QColor>("ink");
    QTest::newRow("disabled") << false << false << QColor(200, 200, 200) << QColor(120, 120, 120);
    QTest::newRow("ordinary") << true << false << QColor(250, 250, 250) << QColor(10, 10, 10);
    QTest::newRow("selected") << true << true << QColor(30, 90, 200) << QColor(255, 255, 240);
  }
  void ComboItemsUseTheLookOfTheirState() {
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(QColor, back);
    QFETCH(QColor, ink);
    SkinFixture skin;
    skin.Put("ListBk_D.bmp", Solid(200, 24, QColor(200, 200, 200)));
    skin.Put("ListText_D.bmp", Solid(4, 4, QColor(120, 120, 120)));
    skin.Put("ListBk_N.bmp", Solid(200, 24, QColor(250, 250, 250)));
    skin.Put("ListText_N.bmp", Solid(4, 4, QColor(10, 10, 10)));
    skin.Put("ListBk_F.bmp", Solid(200, 24, QColor(30, 90, 200)));
    skin.Put("ListText_F.bmp", Solid(4, 4, QColor(255, 255, 240)));
    CSkinComboBox combo;
    combo.LoadItemBitmaps("ListBk_N.bmp", "ListBk_F.bmp", "ListBk_D.bmp", "ListText_N.bmp",
                          "ListText_F.bmp", "ListText_D.bmp");
    combo.addItem(QStringLiteral("IIIIIIII"));
    QFont heavy = combo.font();
    heavy.setPixelSize(20);
    heavy.setBold(true);  // stems wide enough to reach the full colour
    combo.setFont(heavy);
    combo.setEnabled(enabled);
    QImage item(120, 24, QImage::Format_RGB32);
    item.fill(Qt::black);
    QPainter painter(&item);
    combo.DrawItem(painter, item.rect(), 0, selected);
    // If this call painted its background, the text would be gone and the last check would fail.
    combo.DrawItem(painter, item.rect(), -1, selected);  // draws nothing
    painter.end();
    QCOMPARE(item.pixelColor(100, 12), back);
    // Glyph stems reach the text colour, give or take smoothing.
    QVERIFY(ClosestTo(item, ink) <= 24);
  }

  void ComboFrameAndButtonFollowTheState() {
    SkinFixture skin;
    skin.Put("CmbOut_N.bmp", Solid(100, 24, QColor(1, 100, 1)));
    skin.Put("CmbOut_D.bmp", Solid(100, 24, QColor(1, 1, 100)));
    skin.Put("CmbBtn_N.bmp", Solid(15, 22, QColor(100, 1, 1)));
    skin.Put("CmbBtn_D.bmp", Solid(15, 22, QColor(100, 100, 1)));
    CSkinComboBox combo;
    combo.resize(80, 24);
    combo.LoadFrameBitmaps("CmbOut_N.bmp", "CmbOut_D.bmp", "");
    combo.LoadButtonBitmaps("CmbBtn_N.bmp", "", "", "CmbBtn_D.bmp");
    // The frame picture sets the width, 100 in place of the 80 asked for.
    QCOMPARE(combo.size(), QSize(100, 24));
    const QRect button = combo.ButtonRect();
    QCOMPARE(button.right(), 98);
    QCOMPARE(combo.DrawStateNow(), 1);
    QImage shown = Rendered(combo);
    QCOMPARE(shown.pixelColor(2, 12), QColor(1, 100, 1));
    QCOMPARE(shown.pixelColor(button.left() + 2, 12), QColor(100, 1, 1));
    combo.setEnabled(false);
    QCOMPARE(combo.DrawStateNow(), 8);
    shown = Rendered(combo);
    QCOMPARE(shown.pixelColor(2, 12), QColor(1, 1, 100));
    QCOMPARE(shown.pixelColor(button.left() + 2, 12), QColor(100, 100, 1));
  }

  void LabelShowsTheWindowBackgroundThroughBlack() {
    SkinFixture skin;
    QImage background(64, 64, QImage::Format_RGB32);
    // A pixel's colour tells its place, and 63 * 3 = 189 stays within a channel.
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) background.setPixelColor(x, y, QColor(x * 3, y * 3, 90));
    }
    skin.Put("mainback.bmp", background);
    QImage label = Solid(20, 10, Qt::black);
    label.setPixelColor(4, 4, Qt::white);
    skin.Put("label.bmp", label);
    CSkinImage windowBackground;
    QCOMPARE(windowBackground.LoadFromSkin("mainback.bmp"), 0);
    // A bare pointer to a local image, which is why it is cleared before the test ends.
    CurrentSkin().background = &windowBackground;
    CurrentSkin().transparent = 0xFF00FF;  // labels keep black whatever the skin says

    QWidget window;
    CSkinStatic text(QStringLiteral("Label"), &window);
    // The label looks up the background at its own place in the window: its (0, 0) is (10, 20)
    // there, so 30, 60, 90, and its (19, 9) is (29, 29).
    text.move(10, 20);
    text.LoadBitmap("label.bmp");
    QCOMPARE(text.size(), QSize(20, 10));
    const QImage shown = Rendered(text);
    QCOMPARE(shown.pixelColor(0, 0), QColor(30, 60, 90));
    QCOMPARE(shown.pixelColor(19, 9), QColor(29 * 3, 29 * 3, 90));
    // Black lets the background through; this white pixel is drawn as it is.
    QCOMPARE(shown.pixelColor(4, 4), QColor(Qt::white));
    CurrentSkin().background = nullptr;
  }
};

QTEST_MAIN(SkinnedControlsTest)
#include "skinned_controls_test.moc"
