// A numbered window message posted into Qt's event queue. Posting rather
// than calling keeps the order in which senders produced their messages.
#pragma once

#include <QEvent>
#include <cstdint>

class QObject;

class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

  static QEvent::Type EventType();

  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// Queues the message for receiver; returns at once, from any thread.
void PostWindowMessage(QObject* receiver, std::uint32_t message, std::uintptr_t wParam = 0,
                       std::intptr_t lParam = 0);
