// A drop-down list of option items (no typing), drawn from the skin: a
// frame and an arrow button per state, and item backgrounds and text
// colours for selected, ordinary and disabled items.
#pragma once

#include <QComboBox>

#include "skin/skin_image.h"

class CSkinComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CSkinComboBox(QWidget* parent = nullptr);

  // File names of the chosen skin. The normal frame gives the width.
  void LoadFrameBitmaps(const char* normal, const char* disabled, const char* focused);
  void LoadItemBitmaps(const char* backNormal, const char* backSelected, const char* backDisabled,
                       const char* textNormal, const char* textSelected, const char* textDisabled);
  void LoadButtonBitmaps(const char* normal, const char* pressed, const char* focused,
                         const char* disabled);

  // One item (or the selection field) into rect; nothing for index -1.
  void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

  // The look of frame and button: 1 normal, 2 focused, 4 pressed, 8 disabled.
  int DrawStateNow() const;
  QRect ButtonRect() const;
  QRect FieldRect() const;

  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void DrawState(QPainter& painter, int state) const;

  CSkinImage m_imgFrameN;
  CSkinImage m_imgFrameF;
  CSkinImage m_imgFrameD;
  CSkinImage m_imgBtnN;
  CSkinImage m_imgBtnP;
  CSkinImage m_imgBtnF;
  CSkinImage m_imgBtnD;
  CSkinImage m_imgBackF;
  CSkinImage m_imgBackN;
  CSkinImage m_imgBackD;
  CSkinImage m_imgTextF;
  CSkinImage m_imgTextN;
  CSkinImage m_imgTextD;
  int m_nPressed = 0;
  bool m_bHover = false;
};
