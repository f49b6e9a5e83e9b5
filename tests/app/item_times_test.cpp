#include "item_times.h"

#include <QTest>

#include "skin/skin_list_ctrl.h"
#include "support/dialog_fixture.h"

class ItemTimesTest : public QObject {
  Q_OBJECT
 private slots:
  void Formats_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0:00:00";
    QTest::newRow("65 s") << 65 << "0:01:05";
    QTest::newRow("3723 s") << 3723 << "1:02:03";
    QTest::newRow("a day and more") << 90061 << "25:01:01";
  }
  void Formats() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatItemTime(seconds), text);
  }

  void RowsShowTheirRangeOnceTheyHaveOne() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    QVERIFY(f.Text(0, 1).isEmpty() && f.Text(0, 2).isEmpty());
    f.dialog->Items().Update(1, [](QueueItem& item) { item.range = ItemRange{10, 3723}; });
    QCOMPARE(f.Text(1, 1), QString("0:00:10"));
    QCOMPARE(f.Text(1, 2), QString("1:02:03"));
    QVERIFY(f.Text(0, 1).isEmpty() && f.Text(0, 2).isEmpty());
  }
};

QTEST_MAIN(ItemTimesTest)
#include "item_times_test.moc"
