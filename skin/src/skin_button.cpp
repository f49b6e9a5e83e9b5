#include "skin/skin_button.h"

CSkinButton::CSkinButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setAutoDefault(false);
  setFocusPolicy(Qt::TabFocus);
}

void CSkinButton::SetToolTipText(const QString& text) { setToolTip(text); }
