/*
 * Drawing changes an off-screen image that paintEvent copies to the widget; SetArea comes first,
 * since it creates that image.
 */
#include "preview_surface.h"

#include <QPainter>

PreviewSurface::PreviewSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void PreviewSurface::SetArea(const QRect& area) {
  setGeometry(area);
  m_canvas = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels until filled.
  Clear();
}

void PreviewSurface::Clear() {
  m_canvas.fill(Qt::transparent);
  update();
}

void PreviewSurface::FillBlack() {
  m_canvas.fill(Qt::black);
  update();
}

void PreviewSurface::DrawPicture(const QImage& picture, const QRect& target) {
  QPainter painter(&m_canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The canvas begins at the widget's corner: with the surface at (10, 20), target (15, 30)
  // becomes (5, 10).
  painter.drawImage(target.translated(-pos()), picture);
  update();
}

void PreviewSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, m_canvas);
}
