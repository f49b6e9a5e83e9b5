#include "desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void DbusNotifier::Notify(const QString& title, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Application name, id to replace (none), icon, summary, body, actions,
  // hints, timeout (the server's own).
  call << QStringLiteral("QRF Transcoder") << 0U << QStringLiteral("qrf_transcode") << title << body
       << QStringList() << QVariantMap() << -1;
  // Sent without waiting: the error that no service answers is of no use.
  bus.send(call);
}
