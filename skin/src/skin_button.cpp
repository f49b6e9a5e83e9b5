#include "skin/skin_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

#include "skin/skin_drawing.h"
#include "skin/skin_state.h"

CSkinButton::CSkinButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setAutoDefault(false);
  setFocusPolicy(Qt::TabFocus);
}

void CSkinButton::LoadBitmaps(const char* normal, const char* disabled, const char* focused,
                              const char* pressed) {
  m_imgNormal.Reload(normal);
  m_imgDisabled.Reload(disabled);
  m_imgFocused.Reload(focused);
  m_imgPressed.Reload(pressed);
  m_pLastDrawn = nullptr;
  if (m_imgNormal.IsNull()) {
    hide();
    setEnabled(false);
    return;
  }
  resize(m_imgNormal.GetWidth(), m_imgNormal.GetHeight());
  show();
  setEnabled(true);
  update();
}

void CSkinButton::LoadBitmapSet(const std::string& stem) {
  LoadBitmaps((stem + "_N.bmp").c_str(), (stem + "_D.bmp").c_str(), (stem + "_F.bmp").c_str(),
              (stem + "_P.bmp").c_str());
}

void CSkinButton::SetToolTipText(const QString& text) { setToolTip(text); }

const CSkinImage* CSkinButton::StateImage() const {
  if (m_imgNormal.IsNull()) return nullptr;
  const CSkinImage* image = &m_imgNormal;
  if (isDown()) {
    image = &m_imgPressed;
  } else if (hasFocus()) {
    image = m_imgFocused.IsNull() ? &m_imgNormal : &m_imgFocused;
  } else if (!isEnabled()) {
    image = &m_imgDisabled;
  }
  return image->IsNull() ? nullptr : image;
}

void CSkinButton::paintEvent(QPaintEvent*) {
  if (const CSkinImage* image = StateImage()) m_pLastDrawn = image;
  if (m_pLastDrawn == nullptr) return;
  QPainter painter(this);
  DrawTransparent(painter, rect(), *m_pLastDrawn, g_crSkinTransparent);
}

void CSkinButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    click();  // once per key-down, repeats included
    return;
  }
  // Other keys belong to the window, as if pressed on it.
  if (QWidget* target = window(); target != this) {
    QKeyEvent copy(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<ushort>(event->count()));
    QCoreApplication::sendEvent(target, &copy);
  }
}

void CSkinButton::enterEvent(QEnterEvent* event) {
  if (!m_imgFocused.IsNull()) setFocus(Qt::MouseFocusReason);
  QPushButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
  update();
  QPushButton::leaveEvent(event);
}
