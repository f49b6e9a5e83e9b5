#include <QTest>

#include "batch_tally.h"
#include "main_dialog.h"
#include "skin/skin_progress.h"
#include "skin/window_message.h"
#include "support/batch_fixture.h"
#include "support/dialog_fixture.h"

namespace {

constexpr std::int32_t kCannotOpen = static_cast<std::int32_t>(0x8004025C);

QString BarText(const DialogFixture& f) {
  return f.Control<CSkinProgress>("m_StaticProgress")->Text();
}

}  // namespace

class BatchTest : public QObject {
  Q_OBJECT
 private slots:
  void ProgressText_data() {
    QTest::addColumn<int>("ended");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("current");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing moved yet") << 0 << 4 << 0.0 << qint64{0} << "0 of 4";
    QTest::newRow("half the first file")
        << 0 << 4 << 0.5 << qint64{10000} << "0 of 4, 0:01:10 left";
    QTest::newRow("two done") << 2 << 4 << 0.0 << qint64{60000} << "2 of 4, 0:01:00 left";
    QTest::newRow("a part second rounds up")
        << 1 << 2 << 0.0 << qint64{100} << "1 of 2, 0:00:01 left";
    QTest::newRow("past the end counts as the end") << 1 << 2 << 7.0 << qint64{1000} << "1 of 2";
    QTest::newRow("all done") << 3 << 3 << 0.0 << qint64{9000} << "3 of 3";
  }
  void ProgressText() {
    QFETCH(int, ended);
    QFETCH(int, total);
    QFETCH(double, current);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    BatchTally tally;
    for (int id = 1; id <= ended; ++id)
      tally.RowEnded(static_cast<std::uint64_t>(id), ItemStatus::Finished);
    QCOMPARE(tally.ProgressText(total, current, elapsedMs), text);
  }

  // Each row counts once, as it ended last; cancelled ones only show when
  // there are some; a new batch starts from nothing.
  void SummaryCountsEachRowOnce() {
    BatchTally tally;
    tally.RowEnded(1, ItemStatus::Finished);
    tally.RowEnded(2, ItemStatus::Failed);
    tally.RowEnded(2, ItemStatus::Failed);
    tally.RowEnded(3, ItemStatus::Finished);
    tally.RowEnded(4, ItemStatus::Finished);
    QCOMPARE(tally.Summary(), QString("3 converted, 1 failed"));
    tally.RowEnded(5, ItemStatus::Cancelled);
    QCOMPARE(tally.Summary(), QString("3 converted, 1 failed, 1 cancelled"));
    tally.Begin();
    QCOMPARE(tally.Done(), 0);
    QCOMPARE(tally.Summary(), QString("0 converted, 0 failed"));
  }

  // The bar counts files done of the checked ones while the batch runs; a
  // file that cannot be opened is tried again before each next one and
  // still counts once. At the end: the summary and one notification.
  void WindowCountsTheBatchAndSumsItUp() {
    DialogFixture f;
    f.library.sources["/clips/bad.avi"] = {kCannotOpen, 0};
    f.AddRows({"/clips/a.avi", "/clips/bad.avi", "/clips/c.avi", "/clips/d.avi", "/clips/e.avi"});
    f.Check(4, false);
    QVERIFY(BarText(f).isEmpty());
    f.Convert();
    QVERIFY2(BarText(f).startsWith("0 of 4"), qPrintable(BarText(f)));
    QCOMPARE(f.dialog->windowTitle().left(kWindowTitle.size() + 9), kWindowTitle + " - 0 of 4");
    f.Post(WM_TRANSCODE_PROGRESS, 50);
    QVERIFY(BarText(f).startsWith("0 of 4"));
    f.Post(WM_TRANSCODE_PROGRESS, 100);  // a finished; bad refused; c starts
    QVERIFY2(BarText(f).startsWith("2 of 4"), qPrintable(BarText(f)));
    f.Post(WM_TRANSCODE_PROGRESS, 100);  // c finished; bad again; d starts
    QVERIFY2(BarText(f).startsWith("3 of 4"), qPrintable(BarText(f)));
    QVERIFY(f.notices.isEmpty());
    f.Post(WM_TRANSCODE_FAILED, FAIL_RESULT, QRF_E_FAIL);
    f.Post(WM_TRANSCODE_PROGRESS, 100);  // d failed; bad again; nothing left
    QVERIFY(!f.dialog->Queue().IsConverting());
    QCOMPARE(BarText(f), QString("2 converted, 2 failed"));
    QCOMPARE(f.dialog->windowTitle(), kWindowTitle);
    QCOMPARE(f.notices, QStringList{"Conversion finished: 2 converted, 2 failed"});

    // The next batch counts from nothing; bad is still checked, and
    // refused at once.
    f.Check(4, true);
    f.Convert();
    QVERIFY2(BarText(f).startsWith("1 of 2"), qPrintable(BarText(f)));
  }

  // The part alone from here: it follows the queue's signals, with no
  // window around it.

  // The title offers what the bar says while the batch runs, and nothing
  // once it is over.
  void TitleFollowsTheBar() {
    BatchFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    QVERIFY2(f.BarText().startsWith("0 of 2"), qPrintable(f.BarText()));
    QCOMPARE(f.title, f.BarText());
    f.FileProgress(100);
    QVERIFY2(f.BarText().startsWith("1 of 2"), qPrintable(f.BarText()));
    QCOMPARE(f.title, f.BarText());
    f.FileProgress(100);
    QCOMPARE(f.BarText(), QString("2 converted, 0 failed"));
    QVERIFY(f.title.isEmpty());
  }

  // A stopped batch names the file it stopped; it ends once the library
  // lets go of that file.
  void StoppedBatchCountsTheCancelledFile() {
    BatchFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi", "/clips/c.avi"});
    f.ConvertStop();
    f.FileProgress(100);
    f.ConvertStop();
    QVERIFY(f.notices.isEmpty());
    f.FileProgress(100);
    QCOMPARE(f.BarText(), QString("1 converted, 0 failed, 1 cancelled"));
    QCOMPARE(f.notices, QStringList{"Conversion finished: 1 converted, 0 failed, 1 cancelled"});
  }

  // Deleting the file being converted restarts the queue within the same
  // batch: one summary, once the rest is done; the deleted row counts no
  // more.
  void DeletingTheConvertingRowKeepsOneBatch() {
    BatchFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    f.Check(1, false);
    f.queue.Items().Remove(0);
    QVERIFY2(f.BarText().startsWith("0 of 0"), qPrintable(f.BarText()));
    f.Check(0, true);
    f.FileProgress(100);  // the stopped a lets go; b starts
    QVERIFY(f.notices.isEmpty());
    QVERIFY2(f.BarText().startsWith("0 of 1"), qPrintable(f.BarText()));
    f.FileProgress(100);
    QCOMPARE(f.notices, QStringList{"Conversion finished: 1 converted, 0 failed"});
  }

  // Convert with nothing checked has nothing to sum up or announce; it
  // says why in place of the last batch's summary.
  void NothingCheckedAnnouncesNothing() {
    BatchFixture f;
    f.AddRows({"/clips/a.avi"});
    f.ConvertStop();
    f.FileProgress(100);
    QCOMPARE(f.notices.size(), 1);
    f.ConvertStop();
    QVERIFY(!f.queue.IsConverting());
    QCOMPARE(f.BarText(), QString("Nothing to convert: no file is checked"));
    QCOMPARE(f.notices.size(), 1);
  }
};

QTEST_MAIN(BatchTest)
#include "batch_test.moc"
