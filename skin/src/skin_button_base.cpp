/*
 * Holds the bitmaps of a skinned button and paints the one its subclass picks. LoadImages fills
 * them by position, StateImage looks up the subclass's StateIndex, and paintEvent stretches the
 * result over the whole button.
 */
#include "skin/skin_button_base.h"

#include <QPainter>

#include "skin/skin_drawing.h"
#include "skin/skin_state.h"

CSkinButtonBase::CSkinButtonBase(const QString& text, QWidget* parent, int imageCount)
    : QPushButton(text, parent), m_images(static_cast<std::size_t>(imageCount)) {
  setAutoDefault(false);
  setFocusPolicy(Qt::TabFocus);
}

void CSkinButtonBase::SetToolTipText(const QString& text) { setToolTip(text); }

void CSkinButtonBase::LoadImages(std::initializer_list<const char*> fileNames) {
  auto image = m_images.begin();
  for (const char* name : fileNames) {
    if (image != m_images.end()) (image++)->Reload(name);
  }
  // Forgets a picture that may just have been replaced or emptied.
  m_pLastDrawn = nullptr;
}

const CSkinImage* CSkinButtonBase::StateImage() const {
  const CSkinImage& image = Image(StateIndex());
  return image.IsNull() ? nullptr : &image;
}

void CSkinButtonBase::paintEvent(QPaintEvent*) {
  // A state without a bitmap keeps the picture drawn last.
  if (const CSkinImage* image = StateImage()) m_pLastDrawn = image;
  if (m_pLastDrawn == nullptr) return;
  QPainter painter(this);
  DrawTransparent(painter, rect(), *m_pLastDrawn, CurrentSkin().transparent);
}
