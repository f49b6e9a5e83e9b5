#include <QCoreApplication>
#include <QMetaObject>

#include "converter_app.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  // Before Qt starts a thread. A stop from outside (kill, Ctrl-C, a closed
  // terminal) ends the program in order, as File > Exit does: the job
  // stops and the temporary folder goes with the process.
  platform::HandleStopSignals([](int) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
  });
  CConverterApp app(argc, argv);
  return app.InitInstance();
}
