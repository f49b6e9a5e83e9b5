// A label, the options frame or the preview background, drawn from one
// skin bitmap whose black pixels show the window's background. Like all
// static controls it lets the mouse through to the window beneath.
#pragma once

#include <QLabel>

#include "skin/skin_image.h"

class CSkinStatic : public QLabel {
  Q_OBJECT
 public:
  explicit CSkinStatic(const QString& text, QWidget* parent = nullptr);

  // A file name of the chosen skin; when it loads, the control takes its size.
  void LoadBitmap(const char* fileName);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CSkinImage m_image;
};
