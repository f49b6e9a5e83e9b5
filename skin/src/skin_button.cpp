/*
 * Gives a push button its four bitmap looks and its key handling. Loading fills the base class's
 * images, and StateIndex later tells the base's painting which one fits. The normal bitmap decides
 * the rest: without it the button is hidden and disabled, with it the button takes that size.
 */
#include "skin/skin_button.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Indices of the button's bitmaps.
enum Look { kNormal, kDisabled, kFocused, kPressed, kLookCount };

}  // namespace

CSkinButton::CSkinButton(const QString& text, QWidget* parent)
    : CSkinButtonBase(text, parent, kLookCount) {}

void CSkinButton::LoadBitmaps(const char* normal, const char* disabled, const char* focused,
                              const char* pressed) {
  // The order must follow Look, whose values StateIndex returns as positions among these images.
  LoadImages({normal, disabled, focused, pressed});
  if (Image(kNormal).IsNull()) {
    hide();
    setEnabled(false);
    return;
  }
  resize(Image(kNormal).GetWidth(), Image(kNormal).GetHeight());
  show();
  setEnabled(true);
  update();
}

void CSkinButton::LoadBitmapSet(const std::string& stem) {
  LoadBitmaps((stem + "_N.bmp").c_str(), (stem + "_D.bmp").c_str(), (stem + "_F.bmp").c_str(),
              (stem + "_P.bmp").c_str());
}

int CSkinButton::StateIndex() const {
  if (Image(kNormal).IsNull()) return kNormal;  // shows nothing at all
  // Pressed wins over focus, and focus over disabled. A missing focused bitmap falls back to the
  // normal one.
  if (isDown()) return kPressed;
  if (hasFocus()) return Image(kFocused).IsNull() ? kNormal : kFocused;
  return isEnabled() ? kNormal : kDisabled;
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
  // Hovering shows as keyboard focus, which stays here after the mouse has left.
  if (!Image(kFocused).IsNull()) setFocus(Qt::MouseFocusReason);
  QPushButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
  update();
  QPushButton::leaveEvent(event);
}
