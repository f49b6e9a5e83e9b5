/*
 * Carries a window message, with its number and two parameters, through Qt's event queue as a
 * custom event.
 */
#include "skin/window_message.h"

#include <QCoreApplication>

WindowMessageEvent::WindowMessageEvent(std::uint32_t number, std::uintptr_t first,
                                       std::intptr_t second)
    : QEvent(EventType()), message(number), wParam(first), lParam(second) {}

QEvent::Type WindowMessageEvent::EventType() {
  // Registered once, on first use, so that every event has the same type.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostWindowMessage(QObject* receiver, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  // The queue takes ownership and deletes the event after delivery, so it must come from the heap.
  QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}
