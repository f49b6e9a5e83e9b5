#include "converter_app.h"

#include <QFileInfo>
#include <QIcon>

#include "library_calls.h"
#include "main_dialog.h"
#include "options/config_location.h"
#include "program_globals.h"

CConverterApp::CConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("Quorvane"));
  setApplicationName(QStringLiteral("qrf_transcode"));
  setWindowIcon(QIcon(QStringLiteral(":/qrf_transcode.png")));
  setDesktopFileName(QStringLiteral("qrf_transcode"));
}

int CConverterApp::InitInstance() {
  g_strConfigPath = options::ConfigPath();
  QrfLibraryCalls library;
  CMainDialog dialog(library);
  // Files named on the command line join the list as if added.
  QStringList files = arguments();
  files.removeFirst();
  for (QString& file : files) file = QFileInfo(file).absoluteFilePath();
  dialog.AddFiles(files);
  // Not exec(): the main window is no modal dialog; the program's own loop
  // runs it.
  setQuitOnLastWindowClosed(false);
  connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit);
  dialog.ShowAtLastPlace();
  exec();
  // As unloading the library would: no job outlives the window.
  library.CloseTranscoder();
  return 0;
}
