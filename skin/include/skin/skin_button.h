// A push button drawn from four skin bitmaps: normal, disabled, focused
// (the hover look: the button takes the keyboard focus while the mouse is
// over it) and pressed. Without a normal bitmap it is hidden and disabled.
#pragma once

#include <QPushButton>

#include <string>

#include "skin/skin_image.h"

class CSkinButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CSkinButton(const QString& text, QWidget* parent = nullptr);

  // File names of the chosen skin, empty for none.
  void LoadBitmaps(const char* normal, const char* disabled, const char* focused, const char* pressed);
  // stem + "_N.bmp", "_D.bmp", "_F.bmp" and "_P.bmp".
  void LoadBitmapSet(const std::string& stem);
  void SetToolTipText(const QString& text);

  // The bitmap the button shows in its present state; null when it shows
  // none (and so keeps what was drawn there last).
  const CSkinImage* StateImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  CSkinImage m_imgNormal;
  CSkinImage m_imgDisabled;
  CSkinImage m_imgFocused;
  CSkinImage m_imgPressed;
  // A state without its bitmap leaves the last drawn look in place.
  const CSkinImage* m_pLastDrawn = nullptr;
};
