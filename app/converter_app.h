// The application: finds its settings, runs the main window, and ends when
// that window closes.
#pragma once

#include <QApplication>

class CConverterApp : public QApplication {
  Q_OBJECT
 public:
  CConverterApp(int& argc, char** argv);

  // Runs the program; the exit status.
  int InitInstance();
};
