/*
 * Converts two real clips through the dialog and the actual library, then has the separate qrfconv
 * program inspect each result. The rows, the files on disk and the inspector's exit code must
 * agree, so it covers the path that the tests with a fake library cannot.
 */
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "library_calls.h"
#include "skin/skin_list_ctrl.h"
#include "support/dialog_fixture.h"

class EndToEndTest : public QObject {
  Q_OBJECT
 private slots:
  void QueueConvertsTwoClipsThroughTheLibrary() {
    QrfLibraryCalls library;
    QByteArray config = QByteArray(kTestConfig) + "Preview Interval=10\n";
    // The dialog is given a pointer to library, which is declared first and so outlives it.
    DialogFixture f(config.constData(), &library);
    QTemporaryDir output;
    f.settings->SetOutputFolder(output.path());
    const QString media = QStringLiteral(QRF_TEST_MEDIA);
    f.AddRows({media + "/clip.mp4", media + "/mono_8k.avi"});

    f.dialog->OnConvertStop();
    // Only a guard against a hang: the clips take a few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f.Checked(0) && !f.Checked(1) && !f.dialog->Queue().IsConverting(),
                             300'000);
    library.CloseTranscoder();

    const QString qrfconv = QStringLiteral(QRF_BINARY_DIR "/bin/qrfconv");
    QVERIFY2(QFileInfo::exists(qrfconv), "qrfconv is built beside the program");
    const QString names[] = {"clip.QRF", "mono_8k.QRF"};
    for (int row = 0; row < 2; ++row) {
      QCOMPARE(f.Text(row, 4), QString("Finish"));
      const QString written = output.filePath(names[row]);
      QVERIFY(QFileInfo(written).size() > 1024);
      // The size column shows whole kilobytes, rounded down by the integer division.
      QCOMPARE(f.Text(row, 3), QString::number(QFileInfo(written).size() / 1024));
      QProcess inspect;
      inspect.start(qrfconv, {"--inspect", written});
      QVERIFY(inspect.waitForFinished(60'000));
      QVERIFY2(inspect.exitCode() == 0,
               (inspect.readAllStandardOutput() + inspect.readAllStandardError()).constData());
    }
  }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
