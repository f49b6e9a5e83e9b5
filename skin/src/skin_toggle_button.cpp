#include "skin/skin_toggle_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CSkinToggleButton::CSkinToggleButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
  setAutoDefault(false);
  setFocusPolicy(Qt::TabFocus);
}

void CSkinToggleButton::SetToolTipText(const QString& text) { setToolTip(text); }

void CSkinToggleButton::SetCheck(int value) {
  m_nChecked = value == 1 ? 1 : 0;
  update();
}

void CSkinToggleButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (m_nChecked == 1) option.state |= QStyle::State_On | QStyle::State_Sunken;
  painter.drawControl(QStyle::CE_PushButton, option);
}
