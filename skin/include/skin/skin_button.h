// A push button of the main window. Enter never presses it: the window
// swallows Enter before any control sees it.
#pragma once

#include <QPushButton>

class CSkinButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CSkinButton(const QString& text, QWidget* parent = nullptr);

  void SetToolTipText(const QString& text);
};
