// The file list's column header, drawn from the skin: a stretched item
// background, a separator before every item but the first, and the text
// colour of a small bitmap.
#pragma once

#include <QHeaderView>

#include "skin/skin_image.h"

class CSkinHeaderCtrl : public QHeaderView {
  Q_OBJECT
 public:
  explicit CSkinHeaderCtrl(QWidget* parent = nullptr);

  void LoadBitmaps(const char* background, const char* separator, const char* textColour);

  virtual void DrawHeaderItem(QPainter& painter, int index, const QRect& rect) const;

  // Text is kept this far from both edges of an item.
  static constexpr int kTextMargin = 5;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  CSkinImage m_imgBackground;
  CSkinImage m_imgSeparator;
  CSkinImage m_imgTextColour;
};
