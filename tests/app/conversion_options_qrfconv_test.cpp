// The program and qrfconv hand the library the same block for the same
// choices: the program as its controls are set, qrfconv as its options say.
#include <QTest>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command_line.h"
#include "conversion_settings.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_toggle_button.h"
#include "support/dialog_fixture.h"
#include "support/options_fixture.h"

namespace {

// Setting the index from code does not emit activated, which Qt keeps for the user's own picks, so
// it is emitted here.
void Choose(CSkinComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// Puts the main fields into one text, so that a failed comparison shows which value differs.
// Fields left out, such as frameHook and audioTrack, are covered only by the byte comparison.
QString Describe(const TranscodeParams& p) {
  return QStringLiteral(
             "%1x%2 fit %3, %4 Hz x%5, %6 fps, %7 KB/s, accuracy %8, rotation %9, "
             "mirror %10, interval %11, optimizer %12, range %13..%14")
      .arg(p.targetWidth)
      .arg(p.targetHeight)
      .arg(p.fitWhole)
      .arg(p.sampleRate)
      .arg(p.channels)
      .arg(p.frameRate)
      .arg(p.graphicRate)
      .arg(p.compressionAccuracy)
      .arg(p.rotation)
      .arg(p.mirror)
      .arg(p.previewInterval)
      .arg(p.graphicOptimizer)
      .arg(p.startTime)
      .arg(p.endTime);
}

// One set of choices expressed twice: inProgram works the controls, qrfconvOptions gives the
// matching command line. Both must be changed together.
struct SameChoices {
  const char* what;
  const char* moreConfig;  // keys after the fixture's own
  std::function<void(OptionsFixture&)> inProgram;
  std::vector<std::string> qrfconvOptions;
};

}  // namespace

class ConversionOptionsQrfconvTest : public QObject {
  Q_OBJECT
 private slots:
  void BothBuildTheSameBlock() {
    const SameChoices cases[] = {
        {"starting options", "", [](OptionsFixture&) {}, {}},
        {"fixed profile, first size",
         "",
         [](OptionsFixture& d) {
           Choose(d.Combo("m_cmbQuality"), 0);
           Choose(d.Combo("m_cmbSize"), 0);
         },
         {"--profile", "Good", "--size", "96x64"}},
        {"full screen, rotated",
         "",
         [](OptionsFixture& d) {
           d.Toggle("m_btnFullScreen")->click();
           Choose(d.Combo("m_cmbRotate"), 3);
         },
         {"--fit", "screen", "--rotate", "right"}},
        {"editable profile, changed",
         "",
         [](OptionsFixture& d) {
           // Item numbers here stand for the values spelled out in the options below: sample rate
           // item 3, for example, is 44100.
           Choose(d.Combo("m_cmbQuality"), 3);
           Choose(d.Combo("m_cmbGraphicRate"), 1);
           Choose(d.Combo("m_cmbSampleRate"), 3);
           d.Toggle("m_btnAudioStereo")->click();
         },
         {"--profile", "Custom", "--rate", "10", "--sample-rate", "44100", "--stereo"}},
        {"job settings of config.ini",
         "Compression Accuracy=150\nGraphic Mirror=2\nPreview Interval=5\nGraphic Optimizer=1\n",
         [](OptionsFixture& d) { Choose(d.Combo("m_cmbQuality"), 2); },
         {"--profile", "Low"}},
    };
    for (const SameChoices& c : cases) {
      // Appended at the end, so the extra keys join the last section of kTestConfig.
      const QByteArray config = QByteArray(kTestConfig) + c.moreConfig;
      OptionsFixture f(config.constData());
      c.inProgram(f);
      const TranscodeParams program = f.JobParams();

      // Both sides read the same configuration file, so a difference can only come from how they
      // interpret it or the choices.
      std::vector<std::string> args{"--config", f.settings->ConfigPath()};
      args.insert(args.end(), c.qrfconvOptions.begin(), c.qrfconvOptions.end());
      args.push_back("a.avi");
      qrfconv::CommandLine line;
      // Both calls return something that tests false on success, hence the negation.
      QVERIFY2(!qrfconv::ParseCommandLine(args, &line), c.what);
      qrfconv::ConversionSettings settings;
      QVERIFY2(!qrfconv::ResolveSettings(line, f.settings->ConfigPath(), &settings), c.what);

      QCOMPARE(Describe(settings.params), Describe(program));
      // Compares every byte, padding included, so both sides must also leave the unused bytes
      // alike. It comes after the text comparison because that one gives the more useful message,
      // and a failed check ends the test.
      QVERIFY2(std::memcmp(&settings.params, &program, sizeof program) == 0, c.what);
    }
  }
};

QTEST_MAIN(ConversionOptionsQrfconvTest)
#include "conversion_options_qrfconv_test.moc"
