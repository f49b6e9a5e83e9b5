// A two-state button. Its checked flag is its own: only SetCheck changes
// it, so a click reports a command and the window decides what it means.
#pragma once

#include <QPushButton>

class CSkinToggleButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CSkinToggleButton(const QString& text, QWidget* parent = nullptr);

  void SetToolTipText(const QString& text);
  void SetCheck(int value);  // 1 checks, anything else unchecks
  int GetCheck() const { return m_nChecked; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nChecked = 0;
};
