/*
 * Drives the conversion queue through whole runs against a fake library that records opened
 * sources, jobs and stops, first alone and then behind the dialog. The convert/stop command scans
 * the rows from the top and opens a checked one; the test then plays the library's part by
 * reporting progress, failure or smoothing. A report of 100 closes the current job and leads to
 * the next scan, so a failure has to be followed by one before the queue moves on. The same
 * command given during a run stops it. The window tests post these reports as messages and check
 * texts, controls and menus.
 */
#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QTest>

#include "control_ids.h"
#include "item_times.h"
#include "options/transcoding_options.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "skin/skin_button.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_slider_ctrl.h"
#include "status_texts.h"
#include "support/dialog_fixture.h"
#include "support/queue_fixture.h"

namespace {

constexpr int kStatus = 4;
// The cast makes this negative, so where intptr_t has 64 bits it widens to 0xFFFFFFFF80004005. The
// texts expected below show 0x80004005, so they hold only if the code is formatted from its low 32
// bits.
constexpr std::intptr_t kFailed = static_cast<std::int32_t>(0x80004005);

QString Status(const DialogFixture& f, int row) { return f.Text(row, kStatus); }

void ExpectIdleLook(const DialogFixture& f) {
  QCOMPARE(f.Control<CSkinButton>("m_btnTransItem")->text(), QString("Transform"));
  QVERIFY(f.Control<CSkinButton>("m_btnSetAsStart")->isEnabled());
  QVERIFY(f.Slider()->isEnabled());
}

}  // namespace

// The queue on its own first, then the window that shows it.
class ConversionQueueTest : public QObject {
  Q_OBJECT
 private slots:
  void ConvertWithNothingCheckedCallsNothing() {
    QueueFixture f;
    f.AddRows({"/a.avi"});
    f.Check(0, false);
    // Calls the queue directly and pumps separately, so the two notifications can be told apart:
    // the start is announced during the call, the end only once the event loop has turned.
    f.queue.OnConvertStop();
    QCOMPARE(f.running, std::vector<bool>{true});
    DialogFixture::Pump();
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
    QVERIFY(f.library.opened.empty());
    QVERIFY(f.library.jobs.empty());
  }

  void ConvertsCheckedRowsFromTheTop() {
    QueueFixture f;
    f.settings.SetOutputFolder(f.folder.path() + "/");
    f.AddRows({"/clips/a.avi", "/clips/b.mp4"});
    f.ConvertStop();
    QCOMPARE(f.library.opened.size(), std::size_t{1});
    QCOMPARE(f.library.opened[0].source, QString("/clips/a.avi"));
    QCOMPARE(f.library.opened[0].destination, f.folder.filePath("a.QRF"));
    QCOMPARE(f.Status(0), QString("Converting"));
    QVERIFY(f.queue.IsConverting());
    QCOMPARE(f.queue.FindCurrentItem(), 0);
    // Opening fills in the row's range in tenths of a second: 600 is the fake source's 60 s, which
    // the window shows as 0:01:00.0.
    QCOMPARE(f.Item(0).range->start, 0);
    QCOMPARE(f.Item(0).range->end, 600);
    const TranscodeParams& job = f.library.jobs.at(0);
    QVERIFY(job.hostDC != 0);
    QCOMPARE(job.startTime, std::int64_t{0});
    // The untouched slider covers everything: the job runs to the very end.
    QCOMPARE(job.endTime, FakeSource{}.duration);

    // Progress hands back the percentage to show. By the time it returns from 100, the row is
    // finished and unchecked and the next checked row is open.
    QCOMPARE(f.Progress(100), 100u);
    QCOMPARE(f.Status(0), QString("Finish"));
    QVERIFY(!f.Checked(0));
    QCOMPARE(f.library.opened.size(), std::size_t{2});
    QCOMPARE(f.Status(1), QString("Converting"));

    f.Progress(100);
    QCOMPARE(f.Status(1), QString("Finish"));
    QCOMPARE(f.library.opened.size(), std::size_t{2});
    QVERIFY(!f.queue.IsConverting());
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
  }

  // Each row converts over its own range: to the end the user set, or else
  // to its source's very end, past its last tenth of a second.
  void EachRowConvertsItsOwnRange() {
    QueueFixture f;
    // The pair is the open result and the length. 40'000 units are less than a tenth of a second,
    // so the range can only hold 950, while the job must not lose the remainder.
    f.library.sources["/clips/b.avi"] = {0, 95 * kUnitsPerSecond + 40'000};
    f.library.sources["/clips/c.avi"] = {0, 95 * kUnitsPerSecond + 40'000};
    f.AddRows({"/clips/a.avi", "/clips/b.avi", "/clips/c.avi"});
    // Tenths become library units: 50 gives a start of 5 s and 200 an end of 20 s, kept because
    // endSetByUser is set.
    f.queue.Items().Update(0, [](QueueItem& item) {
      item.range = ItemRange{50, 200};
      item.endSetByUser = true;
    });
    // With endSetByUser left off, 950 is not a cut at 95.0 s: the job takes the source's full
    // length, 40'000 units more, while the start of 70 still counts as 7 s.
    f.queue.Items().Update(2, [](QueueItem& item) { item.range = ItemRange{70, 950}; });
    f.ConvertStop();
    f.Progress(100);
    f.Progress(100);
    QCOMPARE(f.library.jobs.size(), std::size_t{3});
    QCOMPARE(f.library.jobs[0].startTime, 5 * kUnitsPerSecond);
    QCOMPARE(f.library.jobs[0].endTime, 20 * kUnitsPerSecond);
    QCOMPARE(f.library.jobs[1].startTime, std::int64_t{0});
    QCOMPARE(f.library.jobs[1].endTime, 95 * kUnitsPerSecond + 40'000);
    QCOMPARE(f.library.jobs[2].startTime, 7 * kUnitsPerSecond);
    QCOMPARE(f.library.jobs[2].endTime, 95 * kUnitsPerSecond + 40'000);
    QCOMPARE(f.Item(0).range->end, 200);
    QCOMPARE(f.Item(1).range->end, 950);
  }

  // The library would write a file without pictures for such a range and
  // call it a success.
  void RangeWithoutPicturesFailsItsRow() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi", "/clips/c.avi"});
    // The fake source is 600 tenths long, so a start of 600 leaves nothing after it. The end is
    // not the user's, hence the message names the file's end.
    f.queue.Items().Update(0, [](QueueItem& item) { item.range = ItemRange{600, 600}; });
    // Here the user chose the end, 20 s against a start of 30 s, so the message names the start
    // instead: 300 tenths is 0:00:30.
    f.queue.Items().Update(1, [](QueueItem& item) {
      item.range = ItemRange{300, 200};
      item.endSetByUser = true;
    });
    f.ConvertStop();
    QCOMPARE(f.Status(0), QString("The start lies after the end of the file (0:01:00)."));
    QCOMPARE(f.Status(1), QString("The end does not lie after the start (0:00:30)."));
    QCOMPARE(f.Status(2), QString("Converting"));
    QCOMPARE(f.library.jobs.size(), std::size_t{1});
    QCOMPARE(f.library.jobs[0].startTime, std::int64_t{0});
  }

  void WritesTheSizeOfTheFinishedFile() {
    QueueFixture f;
    f.settings.SetOutputFolder(f.folder.path() + "/");
    // The file has to stand at the destination beforehand, since the size is read from disk after
    // the job: 5000 / 1024 is 4.88, cut down to 4.
    WriteFile(f.folder.filePath("a.QRF"), std::string(5000, 'x').c_str());
    f.AddRows({"/clips/a.avi"});
    f.ConvertStop();
    f.Progress(100);
    QCOMPARE(f.Item(0).writtenKilobytes, std::optional<qint64>{4});
  }

  void FailedOpenStaysCheckedAndIsRetried() {
    QueueFixture f;
    f.library.sources["/clips/bad.avi"] = {static_cast<std::int32_t>(0x8004025C), 0};
    f.AddRows({"/clips/bad.avi", "/clips/good.avi"});
    f.ConvertStop();
    QCOMPARE(f.Status(0), OpenErrorText(static_cast<std::int32_t>(0x8004025C)));
    QVERIFY(f.Checked(0));
    QCOMPARE(f.Status(1), QString("Converting"));

    // Plants a false status, so that the open error seen afterwards can only come from a second
    // attempt.
    f.queue.Items().Update(0, [](QueueItem& item) { item.Fail(0, "stale"); });
    f.Progress(100);
    // The next scan opens the failing row again and then runs out of rows.
    QCOMPARE(f.library.opened.size(), std::size_t{3});
    QCOMPARE(f.library.opened[2].source, QString("/clips/bad.avi"));
    QCOMPARE(f.Status(0), OpenErrorText(static_cast<std::int32_t>(0x8004025C)));
    QCOMPARE(f.Item(0).failureCode, qintptr{static_cast<std::int32_t>(0x8004025C)});
    QVERIFY(f.Checked(0));
    QCOMPARE(f.library.jobs.size(), std::size_t{1});
    QCOMPARE(f.running.back(), false);
  }

  void StopMarksCancelAndStartsNothingElse() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    // The second call lands while a job runs, so it means stop: the library is told once, the row
    // reads Cancel and the run is announced as over straight away.
    f.ConvertStop();
    QCOMPARE(f.library.stops, 1);
    QCOMPARE(f.Status(0), QString("Cancel"));
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
    // Converting until the library lets go of the file.
    QVERIFY(f.queue.IsConverting());
    // This 100 is the stopped job's last message, not a success. It must not turn Cancel into
    // Finish, uncheck the row, record a written file or open row 1.
    f.Progress(100);
    QCOMPARE(f.Status(0), QString("Cancel"));
    QVERIFY(f.Checked(0));
    QVERIFY(!f.Item(0).writtenKilobytes);
    QVERIFY(f.Item(0).written.isEmpty());
    QCOMPARE(f.library.opened.size(), std::size_t{1});
    QVERIFY(!f.queue.IsConverting());
  }

  void DeletingTheConvertingRowRestartsAfterTheLastMessage() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    // b is unchecked now and checked again after the removal, which shows that the later scan
    // reads the checks as they are then, not as they were when the run began.
    f.Check(1, false);
    f.ConvertStop();
    f.queue.Items().Remove(0);
    QCOMPARE(f.library.stops, 1);
    // The stopped job's failure is the job's, and belongs to no row that
    // is left.
    QVERIFY(f.queue.OnTranscodeFailed(FAIL_RESULT, kFailed));
    // The failure was taken, as the stopped job is still the queue's, yet b, which has moved up to
    // row 0, stays blank: the job must not be matched to a row by its old position.
    QVERIFY(f.Status(0).isEmpty());
    f.Check(0, true);
    f.Progress(100);
    QCOMPARE(f.library.opened.size(), std::size_t{2});
    QCOMPARE(f.library.opened[1].source, QString("/clips/b.avi"));
    QCOMPARE(f.Status(0), QString("Converting"));
  }

  // The failure the library reports for a job stopped before it began is
  // read as the stop; any other failure after a stop shows as itself.
  void FailureAfterAStop_data() {
    // Qt Test calls the slot named after a test plus _data to build its table, then runs the test
    // once for each row, with QFETCH reading the columns by name.
    QTest::addColumn<quintptr>("kind");
    QTest::addColumn<qintptr>("code");
    QTest::addColumn<QString>("status");
    QTest::newRow("the stop's own failure")
        << quintptr{FAIL_RESULT} << qintptr{kFailed} << "Cancel";
    QTest::newRow("another result")
        << quintptr{FAIL_RESULT} << qintptr{0x1} << "Failed result = 0x1";
    QTest::newRow("rate too low")
        << quintptr{FAIL_RATE_TOO_LOW} << qintptr{0}
        << "Please select larger graphic data size or smaller frame rate.";
  }
  void FailureAfterAStop() {
    QFETCH(quintptr, kind);
    QFETCH(qintptr, code);
    QFETCH(QString, status);
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    f.ConvertStop();
    QCOMPARE(f.Status(0), QString("Cancel"));
    QVERIFY(f.queue.OnTranscodeFailed(kind, code));
    QCOMPARE(f.Status(0), status);
    f.Progress(100);
    QCOMPARE(f.Status(0), status);
    // After a stop the row stays checked even with a failure text, so the next run takes it again.
    // Without a stop a failed job unchecks its row, as RateTooLowKeepsItsTextAndMovesOn shows.
    QVERIFY(f.Checked(0));
    QCOMPARE(f.library.opened.size(), std::size_t{1});
    QVERIFY(!f.queue.IsConverting());
  }

  void DeletingOtherRowsLeavesTheRunAlone() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    f.queue.Items().Remove(1);
    QCOMPARE(f.library.stops, 0);
    f.Progress(100);
    QCOMPARE(f.Status(0), QString("Finish"));
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
  }

  void DeleteAllEndsTheRun() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    f.queue.Items().Clear();
    QCOMPARE(f.library.stops, 1);
    // c arrives after the clear but before the stopped job's last message. Clearing ended the
    // whole run, so c is not opened, unlike the deletion of a single row, after which the run goes
    // on.
    f.AddRows({"/clips/c.avi"});
    f.Progress(100);
    QCOMPARE(f.library.opened.size(), std::size_t{1});
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
  }

  void RateTooLowKeepsItsTextAndMovesOn() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    QVERIFY(f.queue.OnTranscodeFailed(FAIL_RATE_TOO_LOW, 0));
    f.Progress(100);
    QCOMPARE(f.Status(0), QString("Please select larger graphic data size or smaller frame rate."));
    QVERIFY(!f.Checked(0));
    QCOMPARE(f.Status(1), QString("Converting"));
  }

  // A file with smoothed records is finished, and its row says for how long.
  void SmoothedFileSaysHowLongAndTheNextRowDoesNot() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    // The report is in milliseconds (1500 reads as 1.5 s) and comes before the 100 that ends the
    // job, so the queue has to keep it until the finishing text is made and forget it before the
    // next job.
    f.queue.OnTranscodeSmoothed(1500);
    f.Progress(100);
    QCOMPARE(f.Status(0), QString("Finish (1.5 s of noise smoothed to fit)"));
    QVERIFY(!f.Checked(0));
    f.Progress(100);
    QCOMPARE(f.Status(1), QString("Finish"));
  }

  // With no job the failure is the previewed source's: no row of the
  // queue takes it.
  void FailureWithoutAJobIsNotTheQueues() {
    QueueFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    // False leaves the failure to the caller; WindowShowsFailuresOutsideAJobInTheShownRow covers
    // where it goes then.
    QVERIFY(!f.queue.OnTranscodeFailed(FAIL_RESULT, kFailed));
    QVERIFY(f.Status(0).isEmpty() && f.Status(1).isEmpty());
  }

  void ProgressAbove100CountsAs100_data() {
    QTest::addColumn<quintptr>("percent");
    QTest::addColumn<uint>("shown");
    QTest::addColumn<QString>("status");
    QTest::newRow("40") << quintptr{40} << 40u << "Converting";
    QTest::newRow("100") << quintptr{100} << 100u << "Finish";
    QTest::newRow("250") << quintptr{250} << 100u << "Finish";
    // All bits set, which read as a signed number is -1: the cap has to compare the value as
    // unsigned.
    QTest::newRow("above 32 bits") << quintptr(~quintptr{0}) << 100u << "Finish";
  }
  void ProgressAbove100CountsAs100() {
    QFETCH(quintptr, percent);
    QFETCH(uint, shown);
    QFETCH(QString, status);
    QueueFixture f;
    f.AddRows({"/clips/a.avi"});
    f.ConvertStop();
    QCOMPARE(f.Progress(percent), shown);
    QCOMPARE(f.Status(0), status);
  }

  void RefusedJobDoesNotHangTheQueue() {
    QueueFixture f;
    // A result of 0 means the library did not take the job, so no progress message will arrive to
    // end it. The queue has to fail the row and close the run itself, with the general failure
    // code as its text.
    f.library.transcodeResult = 0;
    f.AddRows({"/clips/a.avi"});
    f.ConvertStop();
    QCOMPARE(f.Status(0), QString("Failed result = 0x80004005"));
    QVERIFY(!f.queue.IsConverting());
    // The device context obtained for the job must be given back on this path as well.
    QCOMPARE(platform::OutstandingHostDCs(), 0);
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
  }

  // One run never replaces what it wrote itself; the next run replaces it.
  void SameNamesInOneRunAreNumbered() {
    QueueFixture f;
    f.settings.SetOutputFolder(f.folder.path() + "/");
    // Different folders and extensions but one base name: all four would be written to clip.QRF.
    f.AddRows({"/dup/a/clip.mp4", "/dup/b/clip.mov", "/dup/c/clip.avi", "/dup/d/clip.wmv"});
    f.ConvertStop();
    f.Progress(100);
    f.Progress(100);
    // A failed file wrote nothing: its name stays free.
    f.queue.OnTranscodeFailed(FAIL_RATE_TOO_LOW, 0);
    f.Progress(100);
    f.Progress(100);
    // The destinations the opens asked for. Row 2 was given (3) but failed, so row 3 gets (3)
    // again rather than (4).
    const QString written[] = {"clip.QRF", "clip (2).QRF", "clip (3).QRF", "clip (3).QRF"};
    QCOMPARE(f.library.opened.size(), std::size_t{4});
    for (int row = 0; row < 4; ++row) {
      QCOMPARE(f.library.opened[static_cast<std::size_t>(row)].destination,
               f.folder.filePath(written[row]));
    }
    QCOMPARE(f.Item(0).written, f.folder.filePath("clip.QRF"));
    QCOMPARE(f.Item(1).written, f.folder.filePath("clip (2).QRF"));
    QCOMPARE(f.Item(2).written, QString());  // nothing written
    QCOMPARE(f.Item(3).written, f.folder.filePath("clip (3).QRF"));
    for (int row : {0, 1, 3}) QCOMPARE(f.Status(row), QString("Finish"));

    // Row 1 is alone in a new run that has written nothing so far, so it starts from the plain
    // name and drops its (2).
    f.Check(1, true);
    f.ConvertStop();
    QCOMPARE(f.library.opened.back().destination, f.folder.filePath("clip.QRF"));
    f.Progress(100);
    QCOMPARE(f.Item(1).written, f.folder.filePath("clip.QRF"));
  }

  // Refused before the source is opened, which would delete an older
  // destination of the same name: each row stays checked and says why.
  void RefusedBeforeOpening_data() {
    QTest::addColumn<QString>("folder");  // empty: the current folder
    QTest::addColumn<bool>("ratesChosen");
    QTest::addColumn<QString>("status");
    QTest::newRow("no rates") << "" << false
                              << "Please select a frame rate and a graphic data rate.";
    QTest::newRow("missing folder")
        << "/no/such/folder/" << true << "The output folder /no/such/folder/ does not exist.";
    // /proc takes no new files, not even from root.
    QTest::newRow("read-only folder")
        << "/proc/" << true << "The output folder /proc/ cannot be written.";
  }
  void RefusedBeforeOpening() {
    QFETCH(QString, folder);
    QFETCH(bool, ratesChosen);
    QFETCH(QString, status);
    QueueFixture f;
    f.settings.SetOutputFolder(folder);
    if (!ratesChosen) f.frameRate = 0;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    QVERIFY(f.library.opened.empty());
    for (int row : {0, 1}) {
      QCOMPARE(f.Status(row), status);
      QVERIFY(f.Checked(row));
    }
    QCOMPARE(f.running, (std::vector<bool>{true, false}));
  }

  void FolderGoneDuringAFileIsNamed() {
    QueueFixture f;
    const QString out = f.folder.filePath("out");
    QVERIFY(QDir().mkpath(out));
    f.settings.SetOutputFolder(out + "/");
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    // The folder goes only after row 0 was opened; had it gone earlier, row 0 would be refused
    // before opening, as row 1 is below.
    QVERIFY(QDir(out).removeRecursively());
    const QString gone = "The output folder " + out + "/ does not exist.";
    QVERIFY(f.queue.OnTranscodeFailed(FAIL_RESULT, kFailed));
    f.Progress(100);
    // The library reported the bare kFailed, but with the folder missing the row names that cause
    // instead.
    QCOMPARE(f.Status(0), gone);
    QCOMPARE(f.Status(1), gone);
    QCOMPARE(f.library.opened.size(), std::size_t{1});
    // Back again: the row still checked converts, and other failures keep
    // their own texts.
    QVERIFY(QDir().mkpath(out));
    // The failed job unchecked row 0, while row 1, refused before opening, kept its check, so b is
    // what this run opens.
    f.ConvertStop();
    QCOMPARE(f.library.opened.back().source, QString("/clips/b.avi"));
    QVERIFY(f.queue.OnTranscodeFailed(FAIL_RESULT, kFailed));
    QCOMPARE(f.Status(1), QString("Failed result = 0x80004005"));
  }

  // The window: its looks, its menu, its progress bar and pictures.

  void WindowConvertsCheckedRowsFromTheTop() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.mp4"});
    f.Convert();
    QCOMPARE(f.Control<CSkinButton>("m_btnTransItem")->text(), QString("Stop"));
    QVERIFY(!f.Slider()->isEnabled());
    QCOMPARE(Status(f, 0), QString("Converting"));
    QCOMPARE(f.Text(0, 1), QString("0:00:00.0"));
    QCOMPARE(f.Text(0, 2), QString("0:01:00.0"));
    const TranscodeParams& job = f.library.jobs.at(0);
    QCOMPARE(job.hostWindow, f.dialog->HostWindow());
    QCOMPARE(job.endTime, FakeSource{}.duration);

    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(Status(f, 0), QString("Finish"));
    QVERIFY(!f.Checked(0));
    QCOMPARE(Status(f, 1), QString("Converting"));
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(Status(f, 1), QString("Finish"));
    ExpectIdleLook(f);
  }

  // Tools > Silent sound: off at first, kept in config.ini at once, and a
  // source the library opened without sound converts only while it is on.
  void WindowSilentSoundLetsSourcesWithoutSoundConvert() {
    DialogFixture f;
    QAction* silent = nullptr;
    // Finds the item by the command id kept in data(), which does not change with the menu's
    // wording.
    for (QAction* item : f.dialog->findChildren<QAction*>()) {
      if (item->data().toInt() == ids::kSilentSound) silent = item;
    }
    QVERIFY(silent != nullptr);
    QVERIFY(silent->isCheckable());
    QVERIFY(!silent->isChecked());
    // An error together with a real length: the source did open and lacks only its sound, so it
    // can convert once silence may take its place.
    f.library.sources["/clips/silent.mp4"] = {QRF_E_NO_AUDIO, 60 * QRF_UNITS_PER_SECOND};
    f.AddRows({"/clips/silent.mp4"});
    f.Convert();
    QCOMPARE(Status(f, 0), OpenErrorText(QRF_E_NO_AUDIO));
    QVERIFY(f.library.jobs.empty());

    silent->trigger();
    QVERIFY(silent->isChecked());
    QVERIFY(options::ReadTranscodingOptions(f.settings->ConfigPath()).silentSound);
    f.Convert();
    QCOMPARE(Status(f, 0), QString("Converting"));
    QCOMPARE(f.library.jobs.size(), std::size_t{1});
    QCOMPARE(f.library.jobs[0].silentSound, std::uint8_t{1});
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(Status(f, 0), QString("Finish"));

    silent->trigger();
    QVERIFY(!options::ReadTranscodingOptions(f.settings->ConfigPath()).silentSound);
    // The appended line falls in the last section of kTestConfig, so that has to be the section
    // the option is read from.
    const QByteArray on = QByteArray(kTestConfig) + "Silent Sound=1\n";
    DialogFixture again(on.constData());
    for (QAction* item : again.dialog->findChildren<QAction*>()) {
      if (item->data().toInt() == ids::kSilentSound) QVERIFY(item->isChecked());
    }
  }

  // Tools > Level loudness: off at first, kept in config.ini at once and
  // handed to the next job.
  void WindowLevelLoudnessReachesTheJob() {
    DialogFixture f;
    QAction* level = nullptr;
    for (QAction* item : f.dialog->findChildren<QAction*>()) {
      if (item->data().toInt() == ids::kLevelLoudness) level = item;
    }
    QVERIFY(level != nullptr);
    QVERIFY(level->isCheckable());
    QVERIFY(!level->isChecked());
    level->trigger();
    QVERIFY(options::ReadTranscodingOptions(f.settings->ConfigPath()).levelLoudness);
    f.AddRows({"/a.avi"});
    f.Convert();
    QCOMPARE(f.library.jobs.size(), std::size_t{1});
    QCOMPARE(f.library.jobs[0].levelLoudness, std::uint8_t{1});

    const QByteArray on = QByteArray(kTestConfig) + "Level Loudness=1\n";
    DialogFixture again(on.constData());
    for (QAction* item : again.dialog->findChildren<QAction*>()) {
      if (item->data().toInt() == ids::kLevelLoudness) QVERIFY(item->isChecked());
    }
  }

  void WindowConvertWithNothingCheckedComesStraightBack() {
    DialogFixture f;
    f.AddRows({"/a.avi"});
    f.Check(0, false);
    // Called without pumping, so the button can be seen on Stop before the event loop brings the
    // run to its end.
    f.dialog->OnConvertStop();
    QCOMPARE(f.Control<CSkinButton>("m_btnTransItem")->text(), QString("Stop"));
    DialogFixture::Pump();
    ExpectIdleLook(f);
    QVERIFY(f.library.opened.empty());
  }

  void WindowDeletingRowsReachesTheQueue() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.Check(1, false);
    f.Convert();
    f.dialog->Files().DeleteChecked();
    QCOMPARE(f.library.stops, 1);
    QCOMPARE(f.Rows(), 1);
    f.Check(0, true);
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(f.library.opened.size(), std::size_t{2});
    QCOMPARE(Status(f, 0), QString("Converting"));

    // b's job is running by now, hence the second stop; this time no row remains for the 100 to
    // start, and the window goes idle.
    f.dialog->Files().DeleteAll();
    QCOMPARE(f.library.stops, 2);
    QCOMPARE(f.Rows(), 0);
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(f.library.opened.size(), std::size_t{2});
    ExpectIdleLook(f);
  }

  void WindowStopRestoresTheLook() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.Convert();
    // The controls come back at once, though the queue may count as converting until the last
    // message below.
    f.dialog->OnConvertStop();
    QCOMPARE(Status(f, 0), QString("Cancel"));
    ExpectIdleLook(f);
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QVERIFY(!f.dialog->Queue().IsConverting());
  }

  void WindowShowsFailuresOutsideAJobInTheShownRow() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.Post(WM_TRANSCODE_FAILED, FAIL_RESULT, kFailed);
    QVERIFY(Status(f, 0).isEmpty() && Status(f, 1).isEmpty());
    f.Select(1);
    f.Post(WM_TRANSCODE_FAILED, FAIL_RESULT, kFailed);
    QCOMPARE(Status(f, 1), QString("Failed result = 0x80004005"));
  }

  void WindowProgressBarShowsAtMost100() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi"});
    f.Convert();
    f.Post(WM_TRANSCODE_PROGRESS, 40);
    QCOMPARE(f.Control<CSkinProgress>("m_StaticProgress")->GetPos(), 40u);
    f.Post(WM_TRANSCODE_PROGRESS, 250);
    QCOMPARE(f.Control<CSkinProgress>("m_StaticProgress")->GetPos(), 100u);
    QCOMPARE(Status(f, 0), QString("Finish"));
  }

  void ProgressPicturesAreOwnedAndFreed() {
    // The count is not tied to one dialog, so the later checks compare with this value, not with
    // zero.
    const int before = platform::LiveHostBitmaps();
    {
      DialogFixture f;
      f.AddRows({"/clips/a.avi"});
      f.Convert();
      // 4 by 2 pixels of 3 bytes: 12 bytes a row, 24 in all.
      const std::uint8_t pixels[4 * 3 * 2] = {};
      for (int percent : {10, 20}) {
        // Posting hands the bitmap over to the window, which holds the latest and frees the one
        // before: two are made, one is alive after the loop.
        const auto bitmap = platform::CreateHostBitmapFromBGR(4, 2, pixels, 12, false);
        f.Post(WM_TRANSCODE_PROGRESS, static_cast<std::uintptr_t>(percent),
               static_cast<std::intptr_t>(bitmap));
        QCOMPARE(f.dialog->Preview().Bitmap(), bitmap);
      }
      QCOMPARE(platform::LiveHostBitmaps(), before + 1);
      // The closing 100 carries no picture, and the preview lets go of the last one.
      f.Post(WM_TRANSCODE_PROGRESS, 100);
      QCOMPARE(f.dialog->Preview().Bitmap(), QrfBitmap{0});
      // One more arrives but the window closes before handling it.
      platform::PostHostMessage(
          f.dialog->HostWindow(), WM_TRANSCODE_PROGRESS, 50,
          static_cast<std::intptr_t>(platform::CreateHostBitmapFromBGR(4, 2, pixels, 12, false)));
    }
    // This also covers the bitmap in the message that was never handled: closing the window has to
    // free what is still waiting for it.
    QCOMPARE(platform::LiveHostBitmaps(), before);
    QCOMPARE(platform::OutstandingHostDCs(), 0);
  }

  void WindowMissingRatesNeverReachTheLibrary() {
    // The profile names frame-rate item 9, which the list lacks.
    DialogFixture f(
        "[Transcoding Option]\nPredefine0=Only\nPredefine FrameRate0=9\nConversion Ready Time=0\n");
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.Convert();
    QVERIFY(f.library.opened.empty());
    for (int row : {0, 1}) {
      QCOMPARE(Status(f, row), QString("Please select a frame rate and a graphic data rate."));
      QVERIFY(f.Checked(row));
    }
    ExpectIdleLook(f);
  }

  void MenuOffersConvertOrStopByState() {
    DialogFixture f;
    f.AddRows({"/clips/a.avi"});
    QAction* convert = nullptr;
    QAction* stop = nullptr;
    // The first menu of the bar holds both commands. text() keeps the mnemonic ampersand, so the
    // names are compared with it.
    for (QAction* action : f.dialog->findChild<QMenuBar*>()->actions().first()->menu()->actions()) {
      if (action->text() == "&Convert") convert = action;
      if (action->text() == "&Stop") stop = action;
    }
    QVERIFY(convert != nullptr && stop != nullptr);
    QCOMPARE(convert->data().toInt(), ids::kConvert);
    QCOMPARE(stop->data().toInt(), ids::kStop);
    QVERIFY(convert->isEnabled() && !stop->isEnabled());
    convert->trigger();
    DialogFixture::Pump();
    QVERIFY(!convert->isEnabled() && stop->isEnabled());
    // No pump is needed here: the items switch during the stop itself, before the last message of
    // the job.
    stop->trigger();
    QVERIFY(convert->isEnabled() && !stop->isEnabled());
    QCOMPARE(f.library.stops, 1);
  }

  void FailureTexts_data() {
    QTest::addColumn<quintptr>("kind");
    QTest::addColumn<qintptr>("code");
    QTest::addColumn<QString>("text");
    // The kinds are bare numbers here: 0 and 1 give the texts seen above for FAIL_RESULT and
    // FAIL_RATE_TOO_LOW, so renumbering those would show.
    QTest::newRow("result") << quintptr{0} << qintptr{kFailed} << "Failed result = 0x80004005";
    QTest::newRow("result 0x1") << quintptr{0} << qintptr{1} << "Failed result = 0x1";
    QTest::newRow("rate too low")
        << quintptr{1} << qintptr{0}
        << "Please select larger graphic data size or smaller frame rate.";
    QTest::newRow("unknown kind") << quintptr{7} << qintptr{0x1f} << "Unknown error = 0x7, 0x1f";
  }
  void FailureTexts() {
    QFETCH(quintptr, kind);
    QFETCH(qintptr, code);
    QFETCH(QString, text);
    QCOMPARE(FailureText(kind, code), text);
  }

  void OpenErrorTexts_data() {
    QTest::addColumn<qint32>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("no codec") << qint32(0x80040265)
                              << "No codec is available for this video format. Please install "
                                 "the codec and the latest FFmpeg libraries";
    QTest::newRow("no audio")
        << qint32(0x8004025C)
        << "No audio codec is available for this file. Please install a correct codec";
    QTest::newRow("no video")
        << qint32(0x8004025D)
        << "No video codec is available for this file. Please install a correct codec";
    // 0x8007 marks a Win32 error with its code in the low half: 2 here, then 5, and 0x10B, which
    // is 267.
    QTest::newRow("not found") << qint32(0x80070002) << "The file cannot be found.";
    QTest::newRow("no permission")
        << qint32(0x80070005) << "The file cannot be read: permission denied.";
    QTest::newRow("folder") << qint32(0x8007010B) << "This is a folder, not a video file.";
    // A code without a text of its own falls back to its number. FailureText words the same code
    // as a failed result instead.
    QTest::newRow("other") << qint32(0x80004005) << "Unknown error = 0x80004005";
  }
  void OpenErrorTexts() {
    QFETCH(qint32, result);
    QFETCH(QString, text);
    QCOMPARE(OpenErrorText(result), text);
  }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below; without it the program does not link.
QTEST_MAIN(ConversionQueueTest)
#include "conversion_queue_test.moc"
