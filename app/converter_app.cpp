/*
 * Starts the program: the constructor sets the names and icon, and InitInstance reads the command
 * line, builds the settings, library and main window in that order, and runs the event loop until
 * the window finishes. It returns 2 for a command line it cannot use, before the main window is
 * made, and 0 otherwise.
 */
#include "converter_app.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>

#include "library_calls.h"
#include "main_dialog.h"
#include "options/config_location.h"
#include "program_settings.h"

CConverterApp::CConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("Quorvane"));
  setApplicationName(QStringLiteral("qrf_transcode"));
  setWindowIcon(QIcon(QStringLiteral(":/qrf_transcode.png")));
  setDesktopFileName(QStringLiteral("qrf_transcode"));
}

int CConverterApp::InitInstance() {
  QCommandLineParser parser;
  const QCommandLineOption config(QStringLiteral("config"),
                                  QStringLiteral("Reads and writes FILE instead of config.ini."),
                                  QStringLiteral("FILE"));
  parser.addOption(config);
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Files to add."),
                               QStringLiteral("[FILE...]"));
  // parse() only reports an error, where process() would print it and exit by itself.
  if (!parser.parse(arguments())) {
    std::fprintf(stderr, "qrf_transcode: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(config)) {
    const QFileInfo file(parser.value(config));
    if (!file.isFile() || !file.isReadable()) {
      std::fprintf(stderr, "qrf_transcode: --config: cannot read %s\n",
                   qPrintable(parser.value(config)));
      return 2;
    }
  }
  ProgramSettings settings(parser.isSet(config)
                               ? QFileInfo(parser.value(config)).absoluteFilePath().toStdString()
                               : options::ConfigPath());
  // Locals are destroyed in reverse order, so the dialog goes before the library and settings it
  // was given.
  QrfLibraryCalls library;
  CMainDialog dialog(settings, library);
  // Files named on the command line join the list as if added.
  QStringList files = parser.positionalArguments();
  for (QString& file : files) file = QFileInfo(file).absoluteFilePath();
  dialog.Files().AddFiles(files);
  // Not exec(): the main window is no modal dialog; the program's own loop
  // runs it.
  setQuitOnLastWindowClosed(false);
  // With quitting on the last closed window turned off, the dialog's finished signal is what ends
  // exec() here.
  connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit);
  dialog.ShowAtLastPlace();
  exec();
  // As unloading the library would: no job outlives the window.
  library.CloseTranscoder();
  return 0;
}
