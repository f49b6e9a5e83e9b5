/*
 * Turns tenths of a second into text and checks it, first by calling FormatItemTime directly, then
 * through the time columns of a dialog whose second queue item is given a range.
 */
#include "item_times.h"

#include <QTest>

#include "skin/skin_list_ctrl.h"
#include "support/dialog_fixture.h"

class ItemTimesTest : public QObject {
  Q_OBJECT
 private slots:
  void Formats_data() {
    QTest::addColumn<int>("tenths");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0:00:00.0";
    QTest::newRow("0.8 s") << 8 << "0:00:00.8";
    QTest::newRow("3723.4 s") << 37234 << "1:02:03.4";
    // Hours run past 24 instead of wrapping into days: 25 x 36000 + 600 + 15 = 900615 tenths.
    QTest::newRow("a day and more") << 900615 << "25:01:01.5";
  }
  void Formats() {
    QFETCH(int, tenths);
    QFETCH(QString, text);
    QCOMPARE(FormatItemTime(tenths), text);
  }

  void RowsShowTheirRangeOnceTheyHaveOne() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    QVERIFY(f.Text(0, 1).isEmpty() && f.Text(0, 2).isEmpty());
    f.dialog->Items().Update(1, [](QueueItem& item) { item.range = ItemRange{100, 37230}; });
    QCOMPARE(f.Text(1, 1), QString("0:00:10.0"));
    QCOMPARE(f.Text(1, 2), QString("1:02:03.0"));
    QVERIFY(f.Text(0, 1).isEmpty() && f.Text(0, 2).isEmpty());
  }
};

QTEST_MAIN(ItemTimesTest)
#include "item_times_test.moc"
