#include "skin/skin_static.h"

#include <QPainter>

#include "skin/skin_drawing.h"
#include "skin/skin_state.h"

CSkinStatic::CSkinStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CSkinStatic::LoadBitmap(const char* fileName) {
  if (m_image.Reload(fileName) == 0) resize(m_image.GetWidth(), m_image.GetHeight());
  update();
}

void CSkinStatic::paintEvent(QPaintEvent* event) {
  if (m_image.IsNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect client = rect();
  // Only the background's first tile is copied, from where the control
  // sits on the window.
  if (CurrentSkin().background != nullptr && !CurrentSkin().background->IsNull()) {
    painter.drawImage(client, CurrentSkin().background->Image(), client.translated(pos()));
  }
  // Labels keep black as their see-through colour whatever the skin's is.
  DrawTransparent(painter, client, m_image, 0);
}
