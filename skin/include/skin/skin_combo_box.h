// A drop-down list of option items (no typing).
#pragma once

#include <QComboBox>

class CSkinComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
};
