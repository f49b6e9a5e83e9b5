/*
 * Picks one of six bitmaps for a two-state button from its check, focus and enabled states.
 * Entering with the mouse takes the focus, so hovering brings up the focused look.
 */
#include "skin/skin_toggle_button.h"

namespace {

// Indices of the button's bitmaps.
enum Look { kN, kNF, kC, kCF, kND, kCD, kLookCount };

}  // namespace

CSkinToggleButton::CSkinToggleButton(const QString& text, QWidget* parent)
    : CSkinButtonBase(text, parent, kLookCount) {}

void CSkinToggleButton::LoadBitmaps(const char* n, const char* nf, const char* c, const char* cf,
                                    const char* nd, const char* cd) {
  // The list must follow the order of Look, since images are fetched by those indices.
  LoadImages({n, nf, c, cf, nd, cd});
  if (!Image(kN).IsNull()) resize(Image(kN).GetWidth(), Image(kN).GetHeight());
  update();
}

void CSkinToggleButton::LoadBitmapSet(const std::string& stem, bool withDisabled) {
  const auto name = [&stem](const char* suffix) { return stem + suffix; };
  // The temporary strings live until the call ends, which keeps their c_str() pointers valid
  // throughout LoadBitmaps.
  LoadBitmaps(name("_N.bmp").c_str(), name("_NF.bmp").c_str(), name("_C.bmp").c_str(),
              name("_CF.bmp").c_str(), withDisabled ? name("_ND.bmp").c_str() : "",
              withDisabled ? name("_CD.bmp").c_str() : "");
}

void CSkinToggleButton::SetCheck(int value) {
  // Any value other than 1 counts as unchecked.
  m_nChecked = value == 1 ? 1 : 0;
  update();
}

int CSkinToggleButton::StateIndex() const {
  // Focus is tested before the enabled state, so a disabled look needs a button without focus.
  if (m_nChecked == 1) return hasFocus() ? kCF : isEnabled() ? kC : kCD;
  return hasFocus() ? kNF : isEnabled() ? kN : kND;
}

void CSkinToggleButton::enterEvent(QEnterEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QPushButton::enterEvent(event);
}
