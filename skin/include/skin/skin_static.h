// A label, the options frame or the preview background.
#pragma once

#include <QLabel>

class CSkinStatic : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
};
