/*
 * Checks how the conversion option controls are filled from config.ini, how a choice in one
 * changes the others, and which TranscodeParams block results. A test builds an OptionsFixture
 * from configuration text, moves controls with Choose, click or setCurrentIndex, then compares the
 * controls or the block that JobParams returns. Fixtures are not shared between tests, so each
 * starts from its own configuration; Restart stands for the next program start within one fixture.
 * Functions ending in _data supply the rows that QFETCH reads in the test of the same name.
 */
#include <IL/il.h>

#include <QTest>
#include <functional>

#include "options/scale_filter.h"
#include "options/transcoding_options.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_toggle_button.h"
#include "support/dialog_fixture.h"
#include "support/options_fixture.h"

namespace {

// Selects as the user does: the choice, then its notification.
void Choose(CSkinComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  // Qt emits activated only when the user picks an item, so a test that needs the dependent
  // controls to follow has to emit it itself.
  emit combo->activated(index);
}

}  // namespace

class ConversionOptionsTest : public QObject {
  Q_OBJECT
 private slots:
  void FillsTheControlsFromConfig() {
    OptionsFixture f;
    QCOMPARE(f.Combo("m_cmbSize")->count(), 4);
    QCOMPARE(f.Combo("m_cmbSize")->currentText(), QString("160X120"));
    QCOMPARE(f.Combo("m_cmbQuality")->count(), 4);
    QCOMPARE(f.Combo("m_cmbQuality")->currentIndex(), 1);
    QCOMPARE(f.Combo("m_cmbSampleRate")->count(), 4);
    QCOMPARE(f.Combo("m_cmbRotate")->currentText(), QString("N/A"));
    QCOMPARE(f.Toggle("m_btnFullImage")->GetCheck(), 1);
    QCOMPARE(f.Toggle("m_btnFullScreen")->GetCheck(), 0);
    // The starting profile, item 1, is a fixed one: its rates are locked, while size and rotation
    // stay free.
    QVERIFY(!f.Combo("m_cmbSampleRate")->isEnabled());
    QVERIFY(!f.Combo("m_cmbGraphicRate")->isEnabled());
    QVERIFY(!f.Toggle("m_btnAudioMono")->isEnabled());
    QVERIFY(f.Combo("m_cmbSize")->isEnabled() && f.Combo("m_cmbRotate")->isEnabled());
    // "Customize Define=3": the fourth profile frees the rate controls.
    Choose(f.Combo("m_cmbQuality"), 3);
    QVERIFY(f.Combo("m_cmbSampleRate")->isEnabled());
  }

  void FillsTheBlockFromTheControls() {
    OptionsFixture f;
    QueueItem item;
    // The block holds these values times a million: 125 becomes 125,000,000. The end,
    // 37,230,000,000, no longer fits 32 bits.
    item.range = ItemRange{125, 37230};
    const TranscodeParams block = f.JobParams(item);
    QCOMPARE(block.hostWindow, QrfHostWindow{0});  // the queue gives its own
    QCOMPARE(block.hostDC, QrfHostDC{0});
    QCOMPARE(block.startTime, std::int64_t{125'000'000});
    QCOMPARE(block.endTime, std::int64_t{37'230'000'000});
    QCOMPARE(block.targetWidth, 160);
    QCOMPARE(block.targetHeight, 120);
    QCOMPARE(int{block.fitWhole}, 1);
    QCOMPARE(block.sampleRate, 22050);
    QCOMPARE(block.channels, 2);
    QCOMPARE(block.frameRate, 15);
    QCOMPARE(block.graphicRate, 25);
    QCOMPARE(block.rotation, 0);
    QCOMPARE(block.previewInterval, 0);
    QCOMPARE(int{block.graphicOptimizer}, 0);
    QCOMPARE(int{block.audioTrack}, 0);
    QVERIFY(block.frameHook == options::SetScaleFilter);
  }

  // Only an upper-case X separates the two numbers. Without it both are read from the start of the
  // text, so "96x64" gives 96 for the height too, and a text that starts with no number gives 0.
  void ReadsTheSizeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("upper-case X") << "96X64" << 96 << 64;
    QTest::newRow("lower-case x") << "96x64" << 96 << 96;
    QTest::newRow("no number") << "big" << 0 << 0;
  }
  void ReadsTheSizeText() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    OptionsFixture f;
    f.Combo("m_cmbSize")->addItem(text);
    // addItem appends, so the new text is the last item; it has to be selected because the block
    // takes its size from the current one.
    f.Combo("m_cmbSize")->setCurrentIndex(f.Combo("m_cmbSize")->count() - 1);
    const TranscodeParams block = f.JobParams();
    QCOMPARE(block.targetWidth, width);
    QCOMPARE(block.targetHeight, height);
  }

  void MapsSampleRateItems_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("hertz");
    QTest::newRow("8kHz") << 0 << 8000;
    QTest::newRow("11kHz") << 1 << 11025;
    QTest::newRow("22kHz") << 2 << 22050;
    QTest::newRow("44kHz") << 3 << 44100;
    // Index -1 is a combo box with nothing selected; the block then falls back to 22050.
    QTest::newRow("none") << -1 << 22050;
  }
  void MapsSampleRateItems() {
    QFETCH(int, item);
    QFETCH(int, hertz);
    OptionsFixture f;
    // The starting profile has this combo box disabled, but that stops only the user: an index set
    // from code still reaches the block.
    f.Combo("m_cmbSampleRate")->setCurrentIndex(item);
    QCOMPARE(f.JobParams().sampleRate, hertz);
  }

  // Accuracy is limited at the top only: 150 becomes 100, while -5 passes unchanged. A negative
  // interval passes too, and an optimizer value of 7 arrives as 1.
  void TakesConfigValuesIntoTheBlock_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("accuracy");
    QTest::addColumn<int>("mirror");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("optimizer");
    QTest::newRow("accuracy above 100")
        << QByteArray("Compression Accuracy=150\n") << 100 << 0 << 0 << 0;
    QTest::newRow("negative accuracy")
        << QByteArray("Compression Accuracy=-5\n") << -5 << 0 << 0 << 0;
    QTest::newRow("mirror, interval, optimizer")
        << QByteArray("Graphic Mirror=2\nPreview Interval=-3\nGraphic Optimizer=7\n") << 0 << 2
        << -3 << 1;
  }
  void TakesConfigValuesIntoTheBlock() {
    QFETCH(QByteArray, keys);
    QFETCH(int, accuracy);
    QFETCH(int, mirror);
    QFETCH(int, interval);
    QFETCH(int, optimizer);
    // The joined text is a temporary that lives until the end of this statement, so the pointer is
    // valid only while the fixture is being constructed.
    OptionsFixture f((QByteArray(kTestConfig) + keys).constData());
    const TranscodeParams block = f.JobParams();
    QCOMPARE(block.compressionAccuracy, accuracy);
    QCOMPARE(block.mirror, mirror);
    QCOMPARE(block.previewInterval, interval);
    QCOMPARE(int{block.graphicOptimizer}, optimizer);
  }

  void RotationAlwaysReachesTheBlock() {
    OptionsFixture f;
    // Item 0 comes last to show that the block returns to no rotation after another one was set.
    for (int item : {1, 2, 3, 0}) {
      f.Combo("m_cmbRotate")->setCurrentIndex(item);
      QCOMPARE(f.JobParams().rotation, item);
    }
  }

  void FixedProfilePicksTheRateOfEachSize() {
    OptionsFixture f;
    Choose(f.Combo("m_cmbQuality"), 0);  // "5,3,2"
    QCOMPARE(f.Combo("m_cmbSampleRate")->currentIndex(), 3);
    QCOMPARE(f.Combo("m_cmbFrameRate")->currentIndex(), 3);
    QCOMPARE(f.Toggle("m_btnAudioStereo")->GetCheck(), 1);
    QCOMPARE(f.Toggle("m_btnAudioMono")->GetCheck(), 0);
    // The profile lists graphic rate items for three sizes, "5,3,2". The fourth size has no entry
    // of its own and uses the last, item 2.
    const int expected[] = {5, 3, 2, 2};
    for (int size = 0; size < 4; ++size) {
      Choose(f.Combo("m_cmbSize"), size);
      QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), expected[size]);
    }
    QVERIFY(!f.Combo("m_cmbGraphicRate")->isEnabled());
  }

  void EditableProfileLoadsOnceAndKeepsChanges() {
    OptionsFixture f;
    Choose(f.Combo("m_cmbQuality"), 3);
    QCOMPARE(f.Combo("m_cmbSampleRate")->currentIndex(), 1);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), 6);
    QCOMPARE(f.Toggle("m_btnAudioMono")->GetCheck(), 1);
    // The list type is spelled out because combo boxes and toggle buttons are different pointer
    // types, from which no common element type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{
             f.Combo("m_cmbSampleRate"), f.Toggle("m_btnAudioStereo"), f.Toggle("m_btnAudioMono"),
             f.Combo("m_cmbGraphicRate"), f.Combo("m_cmbFrameRate")}) {
      QVERIFY(control->isEnabled());
    }
    Choose(f.Combo("m_cmbGraphicRate"), 1);
    Choose(f.Combo("m_cmbSampleRate"), 3);
    // With a fixed profile a new size picks a new graphic rate; here it must leave the user's
    // rates alone.
    Choose(f.Combo("m_cmbSize"), 0);
    QCOMPARE(f.Combo("m_cmbSampleRate")->currentIndex(), 3);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), 1);
    // Back to a fixed profile and again to the editable one: the rates last
    // chosen for it.
    Choose(f.Combo("m_cmbQuality"), 1);
    // The fixed profile puts its own sample rate, item 2, into the control, so the values checked
    // below must have been kept elsewhere meanwhile.
    QCOMPARE(f.Combo("m_cmbSampleRate")->currentIndex(), 2);
    Choose(f.Combo("m_cmbQuality"), 3);
    QCOMPARE(f.Combo("m_cmbSampleRate")->currentIndex(), 3);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), 1);
  }

  // Where records of the chosen size cannot group a rate, the list says
  // what the files will play instead.
  void FrameRatesSayWhatTheFilesPlay() {
    OptionsFixture f;
    Choose(f.Combo("m_cmbSize"), 3);  // 320X240: two pictures a record at most
    QCOMPARE(f.Combo("m_cmbFrameRate")->itemText(2), QString("15→14 Frame/Sec"));
    QCOMPARE(f.Combo("m_cmbFrameRate")->itemText(3), QString("20 Frame/Sec"));
    QCOMPARE(f.Combo("m_cmbFrameRate")->itemText(4), QString("25→24 Frame/Sec"));
    // Only the label tells of the 14 that will play; the block still asks for the 15 that was
    // chosen.
    QCOMPARE(f.JobParams().frameRate, 15);
    Choose(f.Combo("m_cmbSize"), 2);  // 160X120: five a record
    QCOMPARE(f.Combo("m_cmbFrameRate")->itemText(2), QString("15 Frame/Sec"));
  }

  // Each choice is kept as it is made, so the next start shows it however
  // the program ended.
  void ChoicesComeBackAtTheNextStart() {
    OptionsFixture f;
    Choose(f.Combo("m_cmbSize"), 3);
    // Comes before the rates, because the editable profile loads its own values when first chosen
    // and would replace rates set earlier.
    Choose(f.Combo("m_cmbQuality"), 3);
    Choose(f.Combo("m_cmbSampleRate"), 0);
    Choose(f.Combo("m_cmbGraphicRate"), 2);
    Choose(f.Combo("m_cmbFrameRate"), 4);
    f.Toggle("m_btnAudioStereo")->click();
    Choose(f.Combo("m_cmbRotate"), 3);
    f.Toggle("m_btnFullScreen")->click();
    const TranscodeParams chosen = f.JobParams();

    // Nothing is saved explicitly before this, so each choice must already have been stored when
    // it was made.
    f.Restart();
    QCOMPARE(f.Combo("m_cmbSize")->currentIndex(), 3);
    QCOMPARE(f.Combo("m_cmbQuality")->currentIndex(), 3);
    QCOMPARE(f.Combo("m_cmbSampleRate")->currentIndex(), 0);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), 2);
    QCOMPARE(f.Combo("m_cmbFrameRate")->currentIndex(), 4);
    QCOMPARE(f.Toggle("m_btnAudioStereo")->GetCheck(), 1);
    QCOMPARE(f.Combo("m_cmbRotate")->currentIndex(), 3);
    QCOMPARE(f.Toggle("m_btnFullScreen")->GetCheck(), 1);
    QVERIFY(f.Combo("m_cmbSampleRate")->isEnabled());
    const TranscodeParams restored = f.JobParams();
    // Comparing the raw bytes also covers the fields that have no control here, and any padding
    // between fields.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&restored), sizeof restored),
             QByteArray(reinterpret_cast<const char*>(&chosen), sizeof chosen));
  }

  // A fixed profile's rates are config.ini's; the editable one's rates are
  // the user's, even when another profile was chosen last.
  void EditableRatesOutliveAnotherProfile() {
    OptionsFixture f;
    Choose(f.Combo("m_cmbQuality"), 3);
    Choose(f.Combo("m_cmbGraphicRate"), 0);
    // Makes a fixed profile the last choice, so that its rates are the ones in the controls at the
    // restart.
    Choose(f.Combo("m_cmbQuality"), 0);
    f.Restart();
    QCOMPARE(f.Combo("m_cmbQuality")->currentIndex(), 0);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), 2);  // Good's at 160x120
    Choose(f.Combo("m_cmbQuality"), 3);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->currentIndex(), 0);
  }

  // Items config.ini no longer lists, and controls it locks, keep the
  // defaults.
  void RememberedChoicesGiveWayToConfig() {
    // Size 9 lies beyond the four items, so the default, item 2, stays. Quality 2 is valid and is
    // taken. Rotation 2 is valid too, but its control is locked. The disabling key must stand
    // before the new section header, or it would belong to [Last Choices].
    const QByteArray config = QByteArray(kTestConfig) +
                              "Disable Rotation=1\n[Last Choices]\nSize=9\nQuality=2\nRotation=2\n";
    OptionsFixture f(config.constData());
    QCOMPARE(f.Combo("m_cmbSize")->currentIndex(), 2);
    QCOMPARE(f.Combo("m_cmbQuality")->currentIndex(), 2);
    QCOMPARE(f.Combo("m_cmbRotate")->currentIndex(), 0);
  }

  // The expected numbers fit (hertz * channels / 2 + KB/s * 1024) * 3600 bytes an hour, cut down
  // to whole megabytes. For the first row that is (22050 + 25600) * 3600 = 171,540,000 bytes, or
  // 163 MB. The label keeps just the first letter of the profile's name.
  void LabelsTheSelectedProfileWithItsSize_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("label");
    QTest::newRow("22050 Hz stereo 25 KB/s")
        << QByteArray("Predefine Sampling0=22050\nPredefine Channel0=2\nPredefine Compression0=0\n")
        << "G(163MB/Hr)";
    QTest::newRow("44100 Hz stereo 50 KB/s")
        << QByteArray("Predefine Sampling0=44100\nPredefine Channel0=2\nPredefine Compression0=1\n")
        << "G(327MB/Hr)";
    QTest::newRow("8000 Hz mono 25 KB/s")
        << QByteArray("Predefine Sampling0=8000\nPredefine Channel0=1\nPredefine Compression0=0\n")
        << "G(101MB/Hr)";
  }
  void LabelsTheSelectedProfileWithItsSize() {
    QFETCH(QByteArray, profile);
    QFETCH(QString, label);
    const QByteArray config =
        "[Transcoding Option]\nGraphic Rate=25 KB/Sec,50 KB/Sec\n"
        "Predefine0=Good\nPredefine1=Plain\nCustomize Define=1\n"
        "Predefine FrameRate0=0\n" +
        profile;
    OptionsFixture f(config.constData());
    QCOMPARE(f.Combo("m_cmbQuality")->itemText(0), label);
    // A profile that is not selected keeps its plain name.
    QCOMPARE(f.Combo("m_cmbQuality")->itemText(1), QString("Plain"));
  }

  void EstimateHoldsLargeRates() {
    // No channel count is given, and the expected size is that of stereo: 4,140,100 bytes a second
    // make 14,904,360,000 an hour, which is 14213 MB.
    OptionsFixture f(
        "[Transcoding Option]\nGraphic Rate=4000 KB/Sec\nPredefine0=Huge\nCustomize Define=1\n"
        "Predefine Compression0=0\nPredefine Sampling0=44100\n");
    // (22050 * 2 + 4000 * 1024) * 3600 / 1024 / 1024 overflows 32 bits.
    QCOMPARE(f.Combo("m_cmbQuality")->itemText(0), QString("H(14213MB/Hr)"));
  }

  // Mono or Stereo changes the size of an hour as much as any rate.
  void EstimateFollowsTheChannels() {
    OptionsFixture f;
    Choose(f.Combo("m_cmbQuality"), 3);  // 11025 Hz mono 50 KB/s
    // The profile starts as mono, so stereo goes first and both clicks change the setting.
    for (const auto& [toggle, channels] :
         {std::pair{"m_btnAudioStereo", 2}, std::pair{"m_btnAudioMono", 1}}) {
      // A disabled button would ignore the mouse, so this needs the editable profile chosen above.
      QTest::mouseClick(f.Toggle(toggle), Qt::LeftButton);
      QCOMPARE(f.Combo("m_cmbQuality")->itemText(3),
               QString("C(%1MB/Hr)").arg(options::EstimateMegabytesPerHour(11025, channels, 50)));
    }
  }

  void MissingConfigGivesTheDefaults() {
    // A null pointer gives the fixture no configuration, so what is checked here are the built-in
    // defaults.
    OptionsFixture f(nullptr);
    QCOMPARE(f.Combo("m_cmbSize")->count(), 1);
    QCOMPARE(f.Combo("m_cmbSize")->currentText(), QString("96X64"));
    QCOMPARE(f.Combo("m_cmbQuality")->count(), 0);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->count(), 1);
    QCOMPARE(f.Combo("m_cmbGraphicRate")->itemText(0), QString("25 KB/Sec"));
    QCOMPARE(f.Combo("m_cmbFrameRate")->itemText(0), QString("14 Frame/Sec"));
    QVERIFY(!f.Combo("m_cmbSampleRate")->isEnabled());
    const TranscodeParams block = f.JobParams();
    // The fallbacks differ: graphic and frame rate become 0 when their item is missing, while the
    // sample rate still gives 22050.
    QCOMPARE(block.graphicRate, 0);  // profile item 5 is not in the list
    QCOMPARE(block.frameRate, 0);
    QCOMPARE(block.sampleRate, 22050);
  }

  // Only the exact value 1 locks a control; 2 leaves it enabled just as 0 does.
  void DisableKeysActOnlyOnOne_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("0") << 0 << false;
  }
  void DisableKeysActOnlyOnOne() {
    QFETCH(int, value);
    QFETCH(bool, disabled);
    QByteArray keys;
    // Four keys lock the five controls checked below, as the two picture fit buttons share one.
    for (const char* key :
         {"Disable Resolution", "Disable Predefine", "Disable Rotation", "Disable Image Option"}) {
      keys += QByteArray(key) + "=" + QByteArray::number(value) + "\n";
    }
    OptionsFixture f((QByteArray(kTestConfig) + keys).constData());
    for (QWidget* control : std::initializer_list<QWidget*>{
             f.Combo("m_cmbSize"), f.Combo("m_cmbQuality"), f.Combo("m_cmbRotate"),
             f.Toggle("m_btnFullImage"), f.Toggle("m_btnFullScreen")}) {
      QCOMPARE(control->isEnabled(), !disabled);
    }
  }

  void PairsMoveTheirCheckMark() {
    OptionsFixture f;
    f.Toggle("m_btnFullScreen")->click();
    QCOMPARE(f.Toggle("m_btnFullScreen")->GetCheck(), 1);
    QCOMPARE(f.Toggle("m_btnFullImage")->GetCheck(), 0);
    QCOMPARE(int{f.JobParams().fitWhole}, 0);
    // Frees the channel buttons and loads mono, so that the click on stereo moves the mark.
    Choose(f.Combo("m_cmbQuality"), 3);
    f.Toggle("m_btnAudioStereo")->click();
    QCOMPARE(f.Toggle("m_btnAudioStereo")->GetCheck(), 1);
    QCOMPARE(f.Toggle("m_btnAudioMono")->GetCheck(), 0);
    QCOMPARE(f.JobParams().channels, 2);
  }

  // The preview follows the next job's picture: its size, fit and rotation
  // change it; the sound and the frame rate do not. From the editable
  // profile, whose rate controls are free.
  void SaysWhenThePictureChanges() {
    const struct {
      const char* what;
      std::function<void(OptionsFixture&)> choose;
      bool changes;
    } cases[] = {
        {"size", [](OptionsFixture& f) { Choose(f.Combo("m_cmbSize"), 3); }, true},
        {"profile", [](OptionsFixture& f) { Choose(f.Combo("m_cmbQuality"), 0); }, true},
        {"rotation", [](OptionsFixture& f) { Choose(f.Combo("m_cmbRotate"), 2); }, true},
        {"fit", [](OptionsFixture& f) { f.Toggle("m_btnFullScreen")->click(); }, true},
        {"channels", [](OptionsFixture& f) { f.Toggle("m_btnAudioStereo")->click(); }, false},
        {"frame rate", [](OptionsFixture& f) { Choose(f.Combo("m_cmbFrameRate"), 1); }, false},
    };
    // A new fixture for each case keeps one choice from affecting the next.
    for (const auto& c : cases) {
      OptionsFixture f;
      Choose(f.Combo("m_cmbQuality"), 3);
      // Choosing the profile above may already have counted as a change, so counting starts again
      // just before the choice under test.
      f.pictureChanges = 0;
      c.choose(f);
      // Only whether a change was reported matters: one choice may report it more than once.
      QVERIFY2((f.pictureChanges > 0) == c.changes, c.what);
    }
  }
};

QTEST_MAIN(ConversionOptionsTest)
#include "conversion_options_test.moc"
