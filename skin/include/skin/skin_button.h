// A push button drawn from four skin bitmaps: normal, disabled, focused
// (the hover look: the button takes the keyboard focus while the mouse is
// over it) and pressed. Without a normal bitmap it is hidden and disabled.
#pragma once

#include <string>

#include "skin/skin_button_base.h"

class CSkinButton : public CSkinButtonBase {
  Q_OBJECT
 public:
  explicit CSkinButton(const QString& text, QWidget* parent = nullptr);

  // File names of the chosen skin, empty for none.
  void LoadBitmaps(const char* normal, const char* disabled, const char* focused,
                   const char* pressed);
  // stem + "_N.bmp", "_D.bmp", "_F.bmp" and "_P.bmp".
  void LoadBitmapSet(const std::string& stem);

 protected:
  int StateIndex() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
