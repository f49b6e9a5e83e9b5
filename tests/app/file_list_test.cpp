#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "control_ids.h"
#include "destination_name.h"
#include "list_columns.h"
#include "skin/skin_button.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/window_message.h"
#include "sound_track_menu.h"
#include "support/dialog_fixture.h"
#include "support/file_list_fixture.h"
#include "support/options_fixture.h"

// Takes the place of the desktop's file manager.
class FileManager : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

// The file list part alone first, then the window around it.
class FileListTest : public QObject {
  Q_OBJECT
 private slots:
  void AppendsNewFilesInTheOrderChosenChecked() {
    FileListFixture f;
    f.files.AddFiles({"/clips/old.avi"});
    f.Check(0, false);
    f.files.AddFiles({"/clips/a.avi", "/clips/b.mp4", "/clips/c.mov"});
    QCOMPARE(f.Rows(), 4);
    const QStringList expected{"/clips/old.avi", "/clips/a.avi", "/clips/b.mp4", "/clips/c.mov"};
    for (int row = 0; row < 4; ++row) {
      QCOMPARE(f.Source(row), expected[row]);
      QCOMPARE(f.Checked(row), row > 0);
      for (int column = 1; column < 5; ++column) QVERIFY(f.Text(row, column).isEmpty());
    }
  }

  void SkipsPathsAlreadyListed() {
    FileListFixture f;
    f.files.AddFiles({"/clips/a.avi"});
    f.files.AddFiles({"/clips/a.avi", "/clips/b.avi", "/clips/b.avi"});
    QCOMPARE(f.Rows(), 2);
    QCOMPARE(f.Source(0), QString("/clips/a.avi"));
    QCOMPARE(f.Source(1), QString("/clips/b.avi"));
  }

  void TellsApartNamesThatDifferOnlyInCase() {
    // Two such names are two files here.
    FileListFixture f;
    f.files.AddFiles({"/clips/a.avi", "/clips/A.avi"});
    QCOMPARE(f.Rows(), 2);
  }

  // Each added file shows its length at once, read apart from the window;
  // a file that is no media shows none and is still listed.
  void ShowsEachAddedFilesLength() {
    FileListFixture f;
    const QString media = QStringLiteral(QRF_TEST_MEDIA);
    f.AddRows({media + "/conversion_10s.avi", media + "/not_video.avi", media + "/clip.mp4"});
    QTRY_COMPARE(f.Text(0, kColumnEnd), QString("0:00:10.0"));
    QTRY_COMPARE(f.Text(2, kColumnEnd), QString("0:00:03.0"));
    QCOMPARE(f.Text(0, kColumnStart), QString("0:00:00.0"));
    QCOMPARE(f.Text(1, kColumnStart), QString());
    QCOMPARE(f.Text(1, kColumnEnd), QString());
    QCOMPARE(f.Text(1, kColumnStatus), QString());
  }

  // The row's menu lists its file's sound tracks, read as it was added, the
  // default checked; the track chosen stays with that row alone and is the
  // one its job block asks for.
  void SoundTrackMenuKeepsEachRowsChoiceForItsJob() {
    FileListFixture f;
    const QString media = QStringLiteral(QRF_TEST_MEDIA);
    f.AddRows({media + "/two_languages.mkv", media + "/clip.mp4", media + "/video_only.mp4"});
    QTRY_COMPARE(f.items.At(0).soundTracks.size(), std::size_t{2});
    QTRY_COMPARE(f.items.At(1).soundTracks.size(), std::size_t{1});
    QTRY_VERIFY(f.items.At(2).probedTenths.has_value());

    const auto labels = [](const QMenu* menu) {
      QStringList texts;
      for (const QAction* action : menu->actions()) {
        texts << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
      }
      return texts;
    };
    QMenu menu;
    QMenu* dubbed = AddSoundTrackMenu(&menu, f.items, 0);
    QVERIFY(dubbed->isEnabled());
    QCOMPARE(labels(dubbed), QStringList({"1: eng, stereo (default) *", "2: deu, mono"}));
    dubbed->actions().at(1)->trigger();
    QCOMPARE(f.items.At(0).audioTrack, 2);
    QCOMPARE(labels(AddSoundTrackMenu(&menu, f.items, 0)),
             QStringList({"1: eng, stereo (default)", "2: deu, mono *"}));
    QCOMPARE(f.items.At(1).audioTrack, 0);

    OptionsFixture options;
    QCOMPARE(int{options.JobParams(f.items.At(0)).audioTrack}, 2);
    QCOMPARE(int{options.JobParams(f.items.At(1)).audioTrack}, 0);

    // Nothing to choose: one track shown, none, or no row under the pointer.
    struct Case {
      int row;
      QStringList labels;
    };
    for (const Case& c : {Case{1, {"1: stereo (default) *"}}, Case{2, {}}, Case{-1, {}}}) {
      const QMenu* single = AddSoundTrackMenu(&menu, f.items, c.row);
      QVERIFY2(!single->isEnabled(), qPrintable(QString::number(c.row)));
      QCOMPARE(labels(single), c.labels);
    }
  }

  // A row deleted while its file is read takes no answer, nor gives it to
  // the row that moved into its place.
  void ALengthReadForADeletedRowGoesNowhere() {
    FileListFixture f;
    f.files.AddFiles({QStringLiteral(QRF_TEST_MEDIA "/clip.mp4")});
    f.files.AddFiles({"/clips/none.avi"});
    f.Check(1, false);
    f.files.DeleteChecked();
    QTest::qWait(500);
    QCOMPARE(f.Rows(), 1);
    QCOMPARE(f.Text(0, kColumnEnd), QString());
  }

  // A folder adds the video files in it and its subfolders, by the types
  // the file dialog offers, in name order as if chosen one by one; other
  // paths keep their places around them.
  void AddsAFoldersVideosNotTheFolder() {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub");
    for (const char* name : {"b.mp4", "A.MKV", "notes.txt", "sub/c.mts", "cover.jpg"}) {
      WriteFile(dir.filePath(name), "x");
    }
    FileListFixture f;
    f.files.AddFiles({"/clips/one.avi", dir.path(), "/clips/two.avi"});
    const QStringList expected{"/clips/one.avi", dir.filePath("A.MKV"), dir.filePath("b.mp4"),
                               dir.filePath("sub/c.mts"), "/clips/two.avi"};
    QCOMPARE(f.Rows(), expected.size());
    for (int row = 0; row < expected.size(); ++row) QCOMPARE(f.Source(row), expected[row]);
    QVERIFY(f.notices.isEmpty());
    // Added again, the folder brings nothing new, and says so.
    f.files.AddFolder(dir.path() + "/");
    QCOMPARE(f.Rows(), expected.size());
    QCOMPARE(f.notices, QStringList{"No new video files in " + QFileInfo(dir.path()).fileName()});
  }

  void CheckCommandsTouchTheRightRows() {
    FileListFixture f;
    f.AddRows({"/a.avi", "/b.avi", "/c.avi"});
    f.files.CheckRows(false, false);
    QVERIFY(!f.Checked(0) && !f.Checked(1) && !f.Checked(2));
    f.Select(1);
    f.files.CheckRows(true, true);
    QVERIFY(!f.Checked(0) && f.Checked(1) && !f.Checked(2));
    f.files.CheckRows(true, false);
    f.files.CheckRows(false, true);
    QVERIFY(f.Checked(0) && !f.Checked(1) && f.Checked(2));
  }

  void DeletesCheckedRowsOnly() {
    FileListFixture f;
    f.AddRows({"/a.avi", "/b.avi", "/c.avi"});
    f.Check(1, false);
    f.files.DeleteChecked();
    QCOMPARE(f.Rows(), 1);
    QCOMPARE(f.Source(0), QString("/b.avi"));
    QCOMPARE(f.deletions, 1);
  }

  // A folder with no video file says so on the window's bar.
  void WindowShowsAFoldersNoticeOnTheBar() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("notes.txt"), "x");
    DialogFixture f;
    f.dialog->Files().AddFolder(dir.path());
    QCOMPARE(f.Rows(), 0);
    QCOMPARE(f.Control<CSkinProgress>("m_StaticProgress")->Text(),
             "No new video files in " + QFileInfo(dir.path()).fileName());
  }

  // Rows dragged to another place are converted in their new order; a
  // move onto itself or past the end changes nothing.
  void MovedRowsConvertInTheirNewOrder() {
    DialogFixture f;
    f.AddRows({"/a.avi", "/b.avi", "/c.avi"});
    QAbstractItemModel& rows = *f.List().model();
    QVERIFY(rows.moveRow({}, 2, {}, 0));
    QVERIFY(!rows.moveRow({}, 1, {}, 1));
    QVERIFY(!rows.moveRow({}, 0, {}, 4));
    QCOMPARE(QStringList({f.Source(0), f.Source(1), f.Source(2)}),
             QStringList({"/c.avi", "/a.avi", "/b.avi"}));
    f.Convert();
    // The row being converted keeps its result wherever it moves.
    QVERIFY(rows.moveRow({}, 0, {}, 3));
    f.Post(WM_TRANSCODE_PROGRESS, 100);
    QCOMPARE(f.Source(2), QString("/c.avi"));
    QCOMPARE(f.Text(2, kColumnStatus), QString("Finish"));
    QCOMPARE(f.library.opened.at(0).source, QString("/c.avi"));
    QCOMPARE(f.library.opened.at(1).source, QString("/a.avi"));
  }

  void MenuItemsKeepTheirTextsAndCommandIds() {
    DialogFixture f;
    QStringList found;
    for (QAction* menu : f.dialog->findChild<QMenuBar*>()->actions()) {
      for (QAction* item : menu->menu()->actions()) {
        if (!item->isSeparator() && item->menu() == nullptr) {
          found << QString("%1 %2").arg(item->text()).arg(item->data().toInt());
        }
      }
    }
    const QStringList expected{"&Add 32787",
                               "Add &folder... 32806",
                               "&Open QRF file... 32804",
                               "&Convert 32797",
                               "&Stop 32798",
                               "Save &Directory... 32788",
                               "E&xit 57665",
                               "&Check all 32789",
                               "&Uncheck all 32790",
                               "Delete &selected 32805",
                               "&Delete all 32796",
                               "Save &Directory... 32788",
                               "Open output folder 32802",
                               "Si&lent sound 32803",
                               "&Auto crop 32807",
                               "Level l&oudness 32808",
                               "&About qrf_transcode... 32801"};
    QCOMPARE(found, expected);
  }

  // Deleting repaints the list without nudging it sideways, also when it
  // is scrolled to its right edge, where a nudge cannot cancel out.
  void DeletingKeepsTheSidewaysScroll_data() {
    QTest::addColumn<bool>("all");
    QTest::newRow("checked rows") << false;
    QTest::newRow("all rows") << true;
  }
  void DeletingKeepsTheSidewaysScroll() {
    QFETCH(bool, all);
    DialogFixture f;
    f.AddRows({"/a.avi", "/b.avi", "/c.avi"});
    f.Check(1, false);
    CSkinListCtrl* list = &f.List();
    list->setColumnWidth(0, 4 * list->width());
    f.dialog->show();
    f.Pump();
    QScrollBar* bar = list->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    if (all) {
      f.dialog->Files().DeleteAll();
    } else {
      f.dialog->Files().DeleteChecked();
    }
    f.Pump();
    QCOMPARE(f.Rows(), all ? 0 : 1);
    QCOMPARE(bar->value(), scrolled);
  }

  void NamesTheDestination_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::newRow("no output folder") << ""
                                      << "/clips/a.avi"
                                      << "a.QRF";
    QTest::newRow("output folder") << "/out/"
                                   << "/clips/a.avi"
                                   << "/out/a.QRF";
    QTest::newRow("several dots") << "/out/"
                                  << "/clips/clip.part1.avi"
                                  << "/out/clip.part1.QRF";
    QTest::newRow("no extension") << "/out/"
                                  << "/clips/movie"
                                  << "/out/movie.QRF";
    QTest::newRow("dot in the folder") << ""
                                       << "/clips.d/movie"
                                       << "movie.QRF";
  }
  void NamesTheDestination() {
    QFETCH(QString, folder);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QCOMPARE(DestinationFor(folder, source), destination);
  }

  // The list shows each file's name, the whole path on hovering; a name
  // or a Status too long for its column is cut in its middle, so its end
  // stays in view, and shows whole in its tooltip.
  void ShowsNamesAndWholeTextsOnHovering() {
    DialogFixture f;
    const QString name =
        "holidays 2023 summer beach day one " + QString(20, u'x') + " clip-0042.mp4";
    const QString path = "/home/someone/Videos/" + name;
    const QString status = "No codec is available for this video format. Please install the codec";
    f.AddRows({path, "/a.avi"});
    f.dialog->Items().Update(0, [&status](QueueItem& item) { item.Fail(0, status); });
    f.dialog->show();
    f.Pump();
    QCOMPARE(f.Text(0, kColumnFile), name);
    const QString shown = f.List().DisplayedText(0, kColumnFile);
    QVERIFY2(shown.endsWith("0042.mp4") && shown.startsWith("holidays"), qPrintable(shown));
    QVERIFY(shown.size() < name.size());
    QCOMPARE(f.List().ToolTipAt(0, kColumnFile), path);
    QCOMPARE(f.List().DisplayedText(1, kColumnFile), QString("a.avi"));
    QCOMPARE(f.List().ToolTipAt(1, kColumnFile), QString("/a.avi"));
    const QString cut = f.List().DisplayedText(0, kColumnStatus);
    QVERIFY2(cut != status && cut.startsWith("No codec") && cut.endsWith("the codec"),
             qPrintable(cut));
    QCOMPARE(f.List().ToolTipAt(0, kColumnStatus), status);
    QCOMPARE(f.List().ToolTipAt(1, kColumnStatus), QString());
  }

  // The Setting button names the folder files go to; Tools > Open output
  // folder shows it in the desktop's file manager.
  void ShowsAndOpensTheOutputFolder_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("folder");
    QTest::newRow("chosen") << "/srv/out/"
                            << "/srv/out/";
    QTest::newRow("none: the current folder") << "" << NormaliseOutputFolder(QDir::currentPath());
  }
  void ShowsAndOpensTheOutputFolder() {
    QFETCH(QString, saved);
    QFETCH(QString, folder);
    const QByteArray config =
        QByteArray(kTestConfig) + "[Saved Directory]\nDir=" + saved.toUtf8() + "\n";
    DialogFixture f(config.constData());
    QCOMPARE(f.Control<CSkinButton>("m_btnSetting")->toolTip(),
             "Set saved directory\nOutput folder: " + folder);
    FileManager manager;
    QDesktopServices::setUrlHandler("file", &manager, "Open");
    QAction* open = nullptr;
    for (QAction* item : f.dialog->findChildren<QAction*>()) {
      if (item->data().toInt() == ids::kOpenOutputFolder) open = item;
    }
    QVERIFY(open != nullptr);
    open->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(manager.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
  }

  void WritesTheChosenFolderWithOneSlash_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "/home/u/Videos"
                           << "/home/u/Videos/";
    QTest::newRow("trailing slashes") << "/home/u/Videos//"
                                      << "/home/u/Videos/";
    QTest::newRow("root") << "/"
                          << "/";
  }
  void WritesTheChosenFolderWithOneSlash() {
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    QCOMPARE(NormaliseOutputFolder(chosen), stored);
  }
};

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
