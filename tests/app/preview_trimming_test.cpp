/*
 * Selects queue rows, moves the slider and sets trim points, then compares what the list shows
 * with what the library was asked for. Selecting a row opens its source, scales the slider to its
 * length and requests a picture; the slider's position can then become that row's start or end.
 * Cases on PreviewFixture check this by itself, while those on DialogFixture follow it on into the
 * jobs, the options and the progress messages. Slider and list work in tenths of a second, the
 * library in its own finer units, so many expectations are conversions between the two.
 */
#include <QTest>

#include "control_ids.h"
#include "options/transcoding_options.h"
#include "platform/bitmap.h"
#include "platform/host_dc.h"
#include "preview_placement.h"
#include "preview_surface.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_slider_ctrl.h"
#include "status_texts.h"
#include "support/dialog_fixture.h"
#include "support/preview_fixture.h"

namespace {

// Library times count in these units and the slider in tenths, so n tenths are n * kSecond / 10.
// Multiplying first keeps the division exact.
constexpr std::int64_t kSecond = QRF_UNITS_PER_SECOND;

// A row of a source of the given length, clicked.
template <typename Fixture>
void ShowRow(Fixture& f, std::int64_t duration) {
  // Registered before the row is clicked, because the click opens the source. The pair is the
  // result of the open, 0 for success, and the length in library units.
  f.library.sources["/clips/a.avi"] = {0, duration};
  f.AddRows({"/clips/a.avi"});
  f.Select(0);
}

}  // namespace

// The part alone, then the window that routes the list's clicks, the
// options and the library's messages to it.
class PreviewTrimmingTest : public QObject {
  Q_OBJECT
 private slots:
  void ClickedRowShowsItsSource() {
    PreviewFixture f;
    // 95.4 s, so 954 tenths: the slider's maximum and the untrimmed selection's end.
    ShowRow(f, 95 * kSecond + 4'000'000);
    CSkinSliderCtrl& slider = *f.slider;
    QCOMPARE(f.library.opened.size(), std::size_t{1});
    // An open for the preview names no destination; that tells it apart from the open of a
    // conversion.
    QVERIFY(f.library.opened[0].destination.isEmpty());
    QCOMPARE(slider.minimum(), 0);
    QCOMPARE(slider.GetRangeMax(), 954);
    // About a fifth of the range: 954 / 5 is 190.8, and 191 is expected, not the cut-off 190.
    QCOMPARE(slider.tickInterval(), 191);
    QCOMPARE(slider.GetSelectionStart(), 0);
    QCOMPARE(slider.GetSelectionEnd(), 954);
    QCOMPARE(f.Text(0, 1), QString("0:00:00.0"));
    QCOMPARE(f.Text(0, 2), QString("0:01:35.4"));
    QCOMPARE(slider.toolTip(), QString("0:00:00.0"));
    QCOMPARE(f.sourcesShown, 1);
    QCOMPARE(f.library.previews.size(), std::size_t{1});
    const auto& preview = f.library.previews[0];
    QCOMPARE(preview.position, std::int64_t{0});
    QCOMPARE(preview.width, PreviewFixture::kArea.width());
    QCOMPARE(preview.height, PreviewFixture::kArea.height());
    QCOMPARE(preview.mirror, 0);
    QVERIFY(f.preview.Bitmap() != 0);
    // Making the picture must give back every host DC it took.
    QCOMPARE(platform::OutstandingHostDCs(), 0);
  }

  void RowWithTimesKeepsThem() {
    PreviewFixture f;
    f.library.sources["/clips/a.avi"] = {0, 95 * kSecond};
    f.AddRows({"/clips/a.avi"});
    // Stored before the click, so the click has to take over this range and not reset it to the
    // full 0 to 950.
    f.queue.Items().Update(0, [](QueueItem& item) { item.range = ItemRange{105, 600}; });
    f.Select(0);
    QCOMPARE(f.slider->GetSelectionStart(), 105);
    QCOMPARE(f.slider->GetSelectionEnd(), 600);
    QCOMPARE(f.slider->GetPos(), 105);
    // The first picture is the one at the row's start, 10.5 s in, not the source's first.
    QCOMPARE(f.library.previews.at(0).position, 105 * kSecond / 10);
  }

  // A clip under a second still shows its length; one under a twentieth
  // of a second has no range to trim.
  void ShortSourceShowsItsTenths_data() {
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("rangeMax");
    QTest::addColumn<QString>("end");
    QTest::newRow("0.8 s") << qint64{8'000'000} << 8 << "0:00:00.8";
    // 0.04 s is 0.4 of a tenth and comes to 0; the end cell then reads as zero time and is not
    // left empty.
    QTest::newRow("0.04 s") << qint64{400'000} << 0 << "0:00:00.0";
  }
  void ShortSourceShowsItsTenths() {
    QFETCH(qint64, duration);
    QFETCH(int, rangeMax);
    QFETCH(QString, end);
    PreviewFixture f;
    ShowRow(f, duration);
    QCOMPARE(f.slider->GetRangeMax(), rangeMax);
    QCOMPARE(f.Text(0, 2), end);
  }

  void RowThatFailsToOpenShowsWhy() {
    PreviewFixture f;
    f.library.sources["/clips/bad.avi"] = {static_cast<std::int32_t>(0x80040265), 0};
    f.AddRows({"/clips/bad.avi"});
    // The range makes the empty cells below mean something: a row without one shows no times
    // anyway, whereas this one must lose its times because the open failed.
    f.queue.Items().Update(0, [](QueueItem& item) { item.range = ItemRange{1, 2}; });
    f.Select(0);
    QVERIFY(f.Text(0, 1).isEmpty());
    QVERIFY(f.Text(0, 2).isEmpty());
    QCOMPARE(f.Text(0, 4), OpenErrorText(static_cast<std::int32_t>(0x80040265)));
    QVERIFY(f.library.previews.empty());
  }

  void RowsAreNotOpenedDuringAConversion() {
    PreviewFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.ConvertStop();
    f.Select(1);
    // The one open is the conversion's own, for the first row. Selecting the second row meanwhile
    // must not add another.
    QCOMPARE(f.library.opened.size(), std::size_t{1});
  }

  // A start is accepted only before the end, unless the end is 0, when any start will do. An end
  // before the start is refused, but an end of 0 with a start of 0 is accepted. The last two
  // columns are the row's texts after the call.
  void SetStartAndEndFollowTheRules_data() {
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<bool>("isStart");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("start after the end is refused") << 100 << 600 << true << 700 << "0:00:10.0"
                                                    << "0:01:00.0";
    QTest::newRow("start at the end is refused") << 100 << 600 << true << 600 << "0:00:10.0"
                                                 << "0:01:00.0";
    QTest::newRow("start before the end") << 100 << 600 << true << 205 << "0:00:20.5"
                                          << "0:01:00.0";
    // An end of 0 sets no limit, so 300 is accepted although it lies beyond it.
    QTest::newRow("any start with end 0") << 0 << 0 << true << 300 << "0:00:30.0"
                                          << "0:00:00.0";
    QTest::newRow("end at 0 with start 0") << 0 << 600 << false << 0 << "0:00:00.0"
                                           << "0:00:00.0";
    QTest::newRow("end before the start is refused") << 200 << 600 << false << 100 << "0:00:20.0"
                                                     << "0:01:00.0";
    QTest::newRow("end after the start") << 200 << 600 << false << 801 << "0:00:20.0"
                                         << "0:01:20.1";
  }
  void SetStartAndEndFollowTheRules() {
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(bool, isStart);
    QFETCH(int, position);
    QFETCH(QString, start);
    QFETCH(QString, end);
    PreviewFixture f;
    ShowRow(f, 95 * kSecond);
    // The click gave the row 0 to 950, yet the refused cases expect this selection in the cells,
    // for example 0:00:10.0 and 0:01:00.0 for 100 and 600. After either call the row has to agree
    // with the slider's selection.
    f.slider->SetSelection(selStart, selEnd);
    f.slider->SetPos(position);
    if (isStart) {
      f.preview.SetAsStart();
    } else {
      f.preview.SetAsEnd();
    }
    QCOMPARE(f.Text(0, 1), start);
    QCOMPARE(f.Text(0, 2), end);
  }

  void TrimPointsNeedAShownRow() {
    PreviewFixture f;
    // The row is listed but never selected, so the trim calls have no shown row to write to.
    f.AddRows({"/clips/a.avi"});
    f.slider->SetPos(30);
    f.preview.SetAsStart();
    f.preview.SetAsEnd();
    QVERIFY(f.Text(0, 1).isEmpty());
  }
  // The trim points go to the row the slider shows, wherever it moves,
  // and to no row once it is gone.
  void TrimPointsFollowTheShownRow() {
    PreviewFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    f.Select(1);
    // Puts b.avi, the shown row, ahead of a.avi. A row number remembered from the click would now
    // point at a.avi and trim the wrong file.
    QVERIFY(f.queue.Items().moveRow({}, 1, {}, 0));
    f.slider->SetPos(300);
    f.preview.SetAsEnd();
    QCOMPARE(f.queue.Items().At(0).source, QString("/clips/b.avi"));
    QCOMPARE(f.Text(0, 2), QString("0:00:30.0"));
    QCOMPARE(f.Text(1, 2), QString());
    // With b.avi gone, a.avi takes over row 0, the place the shown row had. The next end must not
    // land on it.
    f.queue.Items().Remove(0);
    f.slider->SetPos(200);
    f.preview.SetAsEnd();
    QCOMPARE(f.Text(0, 2), QString());
  }

  // A failure the library reports outside a job is the previewed source's.
  void FailureOutsideAJobGoesToTheShownRow() {
    PreviewFixture f;
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    // Nothing has been selected yet, so the failure belongs to no row and both statuses stay
    // empty.
    f.preview.OnSourceFailed(FAIL_RESULT, QRF_E_FAIL);
    QVERIFY(f.Status(0).isEmpty() && f.Status(1).isEmpty());
    f.Select(1);
    f.preview.OnSourceFailed(FAIL_RESULT, QRF_E_FAIL);
    QVERIFY(f.Status(0).isEmpty());
    QCOMPARE(f.Status(1), FailureText(FAIL_RESULT, QRF_E_FAIL));
  }

  // The trim controls are locked while files convert, the Stop included.
  void TrimControlsFollowTheRun() {
    PreviewFixture f;
    f.AddRows({"/clips/a.avi"});
    f.ConvertStop();
    QVERIFY(!f.slider->isEnabled() && !f.setAsStart->isEnabled() && !f.setAsEnd->isEnabled());
    // The same call starts a run when idle and stops one under way; this second call must unlock
    // the controls again.
    f.ConvertStop();
    QVERIFY(f.slider->isEnabled() && f.setAsStart->isEnabled() && f.setAsEnd->isEnabled());
  }

  void RowThatFailsToOpenClearsThePicture() {
    DialogFixture f;
    f.library.sources["/clips/a.avi"] = {0, 95 * kSecond};
    f.library.sources["/clips/bad.avi"] = {QRF_E_NOT_MEDIA, 0};
    f.AddRows({"/clips/a.avi", "/clips/bad.avi"});
    auto* surface = f.dialog->findChild<PreviewSurface*>();
    // What the surface itself paints over the window's background.
    const auto painted = [surface] {
      QImage drawn(surface->size(), QImage::Format_ARGB32_Premultiplied);
      drawn.fill(Qt::transparent);
      // Empty render flags leave out the window background and the children, which render would
      // draw by default. The centre's alpha is then 255 where the surface painted a picture and 0
      // where it painted nothing.
      surface->render(&drawn, {}, {}, QWidget::RenderFlags());
      return drawn.pixelColor(drawn.rect().center()).alpha();
    };
    f.Select(0);
    QCOMPARE(painted(), 255);
    f.Select(1);
    QCOMPARE(painted(), 0);
  }

  void TrimmedRowConvertsItsRange() {
    DialogFixture f;
    ShowRow(f, 95 * kSecond);
    f.Slider()->SetPos(25);
    f.dialog->Preview().SetAsStart();
    f.Slider()->SetPos(505);
    f.dialog->Preview().SetAsEnd();
    f.Convert();
    const TranscodeParams& job = f.library.jobs.at(0);
    // 25 tenths are 2.5 s: 25 * 10'000'000 / 10 = 25'000'000 units.
    QCOMPARE(job.startTime, 25 * kSecond / 10);
    QCOMPARE(job.endTime, 505 * kSecond / 10);
  }

  // The End button cuts the focused row only, whichever row is shown when
  // the queue runs; a row left alone converts to its source's very end.
  void EachRowKeepsItsOwnEnd_data() {
    QTest::addColumn<bool>("showOtherAfter");
    QTest::newRow("trimmed row shown last") << false;
    QTest::newRow("other row shown last") << true;
  }
  void EachRowKeepsItsOwnEnd() {
    QFETCH(bool, showOtherAfter);
    DialogFixture f;
    const std::int64_t duration = 95 * kSecond + 4'000'000;
    f.library.sources["/clips/a.avi"] = {0, duration};
    f.library.sources["/clips/b.avi"] = {0, duration};
    f.AddRows({"/clips/a.avi", "/clips/b.avi"});
    // Row 0 is visited first so that it has its full range, 0 to 954, before the other row is
    // trimmed.
    f.Select(0);
    f.Select(1);
    f.Slider()->SetPos(500);
    f.dialog->Preview().SetAsEnd();
    // The slider now holds row 0's selection, so the end of the second job can only be right if it
    // comes from the row itself.
    if (showOtherAfter) f.Select(0);
    QCOMPARE(f.Text(0, 2), QString("0:01:35.4"));
    QCOMPARE(f.Text(1, 2), QString("0:00:50.0"));
    f.Convert();
    // Progress of 100 finishes the first job and lets the queue go on to the second; without it
    // only one job would be recorded.
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(f.library.jobs.size(), std::size_t{2});
    QCOMPARE(f.library.jobs[0].endTime, duration);
    QCOMPARE(f.library.jobs[1].endTime, 50 * kSecond);
  }

  // An end set at the slider's end cuts nothing.
  void EndAtTheSlidersEndConvertsTheWholeSource() {
    DialogFixture f;
    // 40'000 units are 4 ms, too little for another tenth, so the slider stops at 950. Converting
    // that back would give 950'000'000 units and lose the last 4 ms; the job must end at
    // 950'040'000.
    const std::int64_t duration = 95 * kSecond + 40'000;  // past its last tenth
    ShowRow(f, duration);
    f.Slider()->SetPos(950);
    f.dialog->Preview().SetAsEnd();
    f.Convert();
    QCOMPARE(f.library.jobs.at(0).endTime, duration);
  }

  // The preview asks for the picture the next job would make, whatever the
  // profile: its rotation, the mirror of config.ini, and its fit.
  void PreviewFollowsTheJobsChoices() {
    // Auto crop is switched off here because it would add its own flag to the preview's mirror
    // field, which is compared with exactly 1 below.
    DialogFixture f((QByteArray(kTestConfig) + "Graphic Mirror=1\nAuto Crop=0\n").constData());
    ShowRow(f, 95 * kSecond);
    QCOMPARE(f.library.previews.back().mirror, 1);
    f.Combo("m_cmbRotate")->setCurrentIndex(3);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it by hand.
    emit f.Combo("m_cmbRotate")->activated(3);
    QCOMPARE(f.library.previews.back().rotation, 3);
    f.dialog->Preview().OnSliderScrolled();  // a fixed profile keeps it
    QCOMPARE(f.library.previews.back().rotation, 3);
    QCOMPARE(f.library.previews.back().mirror, 1);

    // "Full screen": the box the target's shape (96 x 64) takes in the
    // rectangle, filled.
    f.Combo("m_cmbSize")->setCurrentIndex(0);
    emit f.Combo("m_cmbSize")->activated(0);
    f.Toggle("m_btnFullScreen")->click();
    const TranscodeParams block = f.dialog->Options().JobParams({});
    const QRect area = f.dialog->Preview().Area();
    auto preview = f.library.previews.back();
    // The field is a set of flags: the mirror's bit stays and the fill flag joins it.
    QCOMPARE(preview.mirror, 1 | QRF_PREVIEW_FILL_BOX);
    QCOMPARE(QSize(preview.width, preview.height),
             PreviewPlacement(block.targetWidth, block.targetHeight, area).size());
    // 96 x 64 is 3 to 2, so the height is two thirds of the width, rounded to a whole pixel.
    QCOMPARE(std::lround(preview.width * 2.0 / 3), preview.height);
    f.Toggle("m_btnFullImage")->click();
    preview = f.library.previews.back();
    QCOMPARE(preview.mirror, 1);
    // Without the fill flag the request carries the whole rectangle's size again, not the size of
    // the box.
    QCOMPARE(preview.width, area.width());
    QCOMPARE(preview.height, area.height());
  }

  // Tools > Auto crop: on unless config.ini turns it off, kept there at
  // once; the next job and the preview (asked again at once) follow it.
  void AutoCropMenuDecidesJobAndPreview() {
    DialogFixture f;
    QAction* crop = nullptr;
    for (QAction* item : f.dialog->findChildren<QAction*>()) {
      // The action is found by the command id in its data, so the test does not depend on the
      // menu's wording.
      if (item->data().toInt() == ids::kAutoCrop) crop = item;
    }
    QVERIFY(crop != nullptr);
    QVERIFY(crop->isCheckable());
    QVERIFY(crop->isChecked());
    ShowRow(f, 95 * kSecond);
    QCOMPARE(f.library.previews.back().mirror, QRF_PREVIEW_AUTO_CROP);
    QCOMPARE(f.dialog->Options().JobParams({}).autoCrop, std::uint8_t{1});

    // Counted just before the trigger, so that the toggle is shown to cause exactly one new
    // request.
    const std::size_t asked = f.library.previews.size();
    crop->trigger();
    QVERIFY(!crop->isChecked());
    // Read back from the file while the dialog is still open, so the change cannot be waiting for
    // it to close.
    QVERIFY(!options::ReadTranscodingOptions(f.settings->ConfigPath()).autoCrop);
    QCOMPARE(f.library.previews.size(), asked + 1);
    QCOMPARE(f.library.previews.back().mirror, 0);
    QCOMPARE(f.dialog->Options().JobParams({}).autoCrop, std::uint8_t{0});

    DialogFixture off((QByteArray(kTestConfig) + "Auto Crop=0\n").constData());
    for (QAction* item : off.dialog->findChildren<QAction*>()) {
      if (item->data().toInt() == ids::kAutoCrop) QVERIFY(!item->isChecked());
    }
  }

  // Choices changed during a conversion are for the next file: the
  // progress picture stays.
  void ChoicesChangedWhileConvertingKeepTheProgressPicture() {
    DialogFixture f;
    ShowRow(f, 95 * kSecond);
    f.Convert();
    // 4 x 2 pixels of three bytes each: 12 bytes a row, 24 in all.
    const std::uint8_t pixels[4 * 3 * 2] = {};
    const auto thumbnail = platform::CreateHostBitmapFromBGR(4, 2, pixels, 12, false);
    f.Post(WM_TRANSCODE_PROGRESS, 10, static_cast<std::intptr_t>(thumbnail));
    // Counted after the progress picture has arrived, so only the choices made below could raise
    // it.
    const std::size_t previews = f.library.previews.size();
    f.Toggle("m_btnFullScreen")->click();
    f.Combo("m_cmbRotate")->setCurrentIndex(1);
    emit f.Combo("m_cmbRotate")->activated(1);
    f.Combo("m_cmbSize")->setCurrentIndex(0);
    emit f.Combo("m_cmbSize")->activated(0);
    QCOMPARE(f.library.previews.size(), previews);
    // The same handle, not merely an equal picture: nothing has replaced the thumbnail.
    QCOMPARE(f.dialog->Preview().Bitmap(), thumbnail);
  }

  void SliderMovesShowThatTenth() {
    DialogFixture f;
    ShowRow(f, 95 * kSecond);
    f.Slider()->SetPos(425);
    // The handler is called directly, standing in for the user's scroll after the position is set
    // in code.
    f.dialog->Preview().OnSliderScrolled();
    QCOMPARE(f.library.previews.back().position, 425 * kSecond / 10);
    QCOMPARE(f.Slider()->toolTip(), QString("0:00:42.5"));
  }

  void PlacesThePictureInTheRectangle_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("placed");
    // The picture keeps its aspect, fills the tighter side and is centred on the other. Here 320 x
    // 240 shrinks to 200 x 150, and the 50 spare pixels leave 25 above.
    QTest::newRow("wide in a square")
        << QSize(320, 240) << QRect(0, 0, 200, 200) << QRect(0, 25, 200, 150);
    // Scaled to 150 x 200, with 50 spare in width: half of that plus the area's own left edge, 10,
    // gives 35.
    QTest::newRow("tall in a square")
        << QSize(240, 320) << QRect(10, 20, 200, 200) << QRect(35, 20, 150, 200);
    // Small pictures are enlarged too, here to twice their size.
    QTest::newRow("same aspect") << QSize(160, 120) << QRect(0, 0, 320, 240)
                                 << QRect(0, 0, 320, 240);
    // 67 pixels are spare in height; half is 33.5, cut to 33, so the odd pixel goes below the
    // picture.
    QTest::newRow("odd remainder")
        << QSize(100, 33) << QRect(0, 0, 100, 100) << QRect(0, 33, 100, 33);
  }
  void PlacesThePictureInTheRectangle() {
    QFETCH(QSize, picture);
    QFETCH(QRect, area);
    QFETCH(QRect, placed);
    QCOMPARE(PreviewPlacement(picture.width(), picture.height(), area), placed);
  }
};

QTEST_MAIN(PreviewTrimmingTest)
#include "preview_trimming_test.moc"
