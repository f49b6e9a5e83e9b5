// A menu item that runs a slot and keeps its command id as its data.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

template <typename Receiver, typename Slot>
QAction* AddMenuCommand(QMenu* menu, const char* text, int id, const Receiver* receiver,
                        Slot slot) {
  QAction* action = menu->addAction(QString::fromLatin1(text));
  action->setData(id);
  QObject::connect(action, &QAction::triggered, receiver, slot);
  return action;
}
