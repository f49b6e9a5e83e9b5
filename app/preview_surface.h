// The picture area over the preview background. What is drawn stays until
// it is painted over or cleared, as on a window surface.
#pragma once

#include <QImage>
#include <QWidget>

class PreviewSurface : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewSurface(QWidget* parent = nullptr);

  void SetArea(const QRect& area);  // parent coordinates
  void Clear();                     // the background shows again
  void FillBlack();
  void DrawPicture(const QImage& picture, const QRect& target);  // parent coordinates

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_canvas;
};
