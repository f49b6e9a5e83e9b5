// A two-state button drawn from six skin bitmaps: unchecked and checked,
// each plain, focused (the hover look) and disabled. Its checked flag is
// its own: only SetCheck changes it, so a click reports a command and the
// window decides what it means.
#pragma once

#include <string>

#include "skin/skin_button_base.h"

class CSkinToggleButton : public CSkinButtonBase {
  Q_OBJECT
 public:
  explicit CSkinToggleButton(const QString& text, QWidget* parent = nullptr);

  // File names of the chosen skin, empty for none.
  void LoadBitmaps(const char* n, const char* nf, const char* c, const char* cf, const char* nd,
                   const char* cd);
  // stem + "_N.bmp", "_NF.bmp", "_C.bmp", "_CF.bmp", and with disabled
  // looks also "_ND.bmp" and "_CD.bmp".
  void LoadBitmapSet(const std::string& stem, bool withDisabled);
  void SetCheck(int value);  // 1 checks, anything else unchecks
  int GetCheck() const { return m_nChecked; }

 protected:
  int StateIndex() const override;
  void enterEvent(QEnterEvent* event) override;

 private:
  int m_nChecked = 0;
};
