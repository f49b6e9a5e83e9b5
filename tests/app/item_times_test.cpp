#include "item_times.h"

#include <QTest>

#include "skin/skin_list_ctrl.h"
#include "support/dialog_fixture.h"

class ItemTimesTest : public QObject {
  Q_OBJECT
 private slots:
  void FormatsAndReadsBack_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0:00:00";
    QTest::newRow("65 s") << 65 << "0:01:05";
    QTest::newRow("3723 s") << 3723 << "1:02:03";
    QTest::newRow("a day and more") << 90061 << "25:01:01";
  }
  void FormatsAndReadsBack() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatItemTime(seconds), text);
    int read = -1;
    QVERIFY(ParseItemTime(text, read));
    QCOMPARE(read, seconds);
  }

  void RefusesTextsWithoutThreeNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("two numbers") << "1:02";
    QTest::newRow("words") << "Finish";
  }
  void RefusesTextsWithoutThreeNumbers() {
    QFETCH(QString, text);
    int read = 7;
    QVERIFY(!ParseItemTime(text, read));
    QCOMPARE(read, 7);
  }

  void RowTimesKeepTheReadableStart() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi"});
    f.List().SetItemText(0, 1, "0:00:12");
    f.List().SetItemText(0, 2, "later");
    int start = -1;
    int end = -1;
    QVERIFY(!f.dialog->GetItemTimes(0, start, end));
    QCOMPARE(start, 12);
    QCOMPARE(end, 0);
  }

  void RowsWithoutTimesReadAsZero() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi"});
    int start = -1;
    int end = -1;
    QVERIFY(!f.dialog->GetItemTimes(0, start, end));
    QCOMPARE(start, 0);
    QCOMPARE(end, 0);
    QVERIFY(!f.dialog->GetItemTimes(5, start, end));  // beyond the last row
    f.dialog->SetItemTimes(0, 10, 3723);
    QVERIFY(f.dialog->GetItemTimes(0, start, end));
    QCOMPARE(start, 10);
    QCOMPARE(end, 3723);
    QCOMPARE(f.Text(0, 2), QString("1:02:03"));
  }
};

QTEST_MAIN(ItemTimesTest)
#include "item_times_test.moc"
