// Takes the place of the desktop's notifications, which a test run must
// never pop up.
#pragma once

#include <QStringList>

#include "desktop_notifier.h"

class NoticeRecorder final : public DesktopNotifier {
 public:
  // Each notice lands in notices as "title: body".
  explicit NoticeRecorder(QStringList& notices) : m_notices(notices) {}
  void Notify(const QString& title, const QString& body) override {
    m_notices << title + ": " + body;
  }

 private:
  QStringList& m_notices;
};
