#include "skin/skin_toggle_button.h"

#include <QPainter>

#include "skin/skin_drawing.h"
#include "skin/skin_state.h"

CSkinToggleButton::CSkinToggleButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
  setAutoDefault(false);
  setFocusPolicy(Qt::TabFocus);
}

void CSkinToggleButton::LoadBitmaps(const char* n, const char* nf, const char* c, const char* cf,
                                    const char* nd, const char* cd) {
  m_imgN.Reload(n);
  m_imgNF.Reload(nf);
  m_imgC.Reload(c);
  m_imgCF.Reload(cf);
  m_imgND.Reload(nd);
  m_imgCD.Reload(cd);
  m_pLastDrawn = nullptr;
  if (!m_imgN.IsNull()) resize(m_imgN.GetWidth(), m_imgN.GetHeight());
  update();
}

void CSkinToggleButton::LoadBitmapSet(const std::string& stem, bool withDisabled) {
  const auto name = [&stem](const char* suffix) { return stem + suffix; };
  LoadBitmaps(name("_N.bmp").c_str(), name("_NF.bmp").c_str(), name("_C.bmp").c_str(),
              name("_CF.bmp").c_str(), withDisabled ? name("_ND.bmp").c_str() : "",
              withDisabled ? name("_CD.bmp").c_str() : "");
}

void CSkinToggleButton::SetToolTipText(const QString& text) { setToolTip(text); }

void CSkinToggleButton::SetCheck(int value) {
  m_nChecked = value == 1 ? 1 : 0;
  update();
}

const CSkinImage& CSkinToggleButton::StateImage() const {
  if (m_nChecked == 1) return hasFocus() ? m_imgCF : isEnabled() ? m_imgC : m_imgCD;
  return hasFocus() ? m_imgNF : isEnabled() ? m_imgN : m_imgND;
}

void CSkinToggleButton::paintEvent(QPaintEvent*) {
  if (const CSkinImage& image = StateImage(); !image.IsNull()) m_pLastDrawn = &image;
  if (m_pLastDrawn == nullptr) return;
  QPainter painter(this);
  DrawTransparent(painter, rect(), *m_pLastDrawn, g_crSkinTransparent);
}

void CSkinToggleButton::enterEvent(QEnterEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QPushButton::enterEvent(event);
}
