// One line for the desktop when a batch ends, whether or not the window is
// in view.
#pragma once

#include <QString>

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  virtual void Notify(const QString& title, const QString& body) = 0;
};

// Through the desktop's notification service on the session bus. Nothing
// is shown, and nothing waits, when there is no bus or no such service.
class DbusNotifier final : public DesktopNotifier {
 public:
  void Notify(const QString& title, const QString& body) override;
};
