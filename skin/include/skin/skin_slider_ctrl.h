// The preview slider: whole seconds of the shown source, with a selection
// range (the trim region) of its own beside the position. Drawn from the
// skin's track, selection and thumb; the 8 pixels at each end step the
// position by one, repeating while held.
#pragma once

#include <QSlider>
#include <QTimer>

#include "skin/skin_image.h"

class CSkinSliderCtrl : public QSlider {
  Q_OBJECT
 public:
  explicit CSkinSliderCtrl(QWidget* parent = nullptr);

  // File names of the chosen skin; the track gives the control its size.
  void LoadBitmaps(const char* axis, const char* selection, const char* thumb);

  // Range lo..hi, all of it selected, position lo.
  void SetRangeAndSelection(int lo, int hi);
  void SetSelection(int start, int end);
  int GetSelectionStart() const { return m_nSelStart; }
  int GetSelectionEnd() const { return m_nSelEnd; }
  int GetPos() const { return value(); }
  void SetPos(int position);  // kept within the range; reports no scroll
  int GetRangeMax() const { return maximum(); }
  void SetTicFreq(int frequency);

  // Left and right edge of the selection as drawn.
  std::pair<int, int> SelectionSpan() const;
  QRect ThumbRect() const;

  static constexpr int kEndZone = 8;

 signals:
  // The user moved the position (drag, click, keys, end zones): the window
  // shows it. Always queued behind the change.
  void Scrolled();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ReportScroll();
  void StepInEndZone();
  int EndZoneStep(int x) const;  // -1, +1, or 0 outside the end zones
  int XOfValue(double value) const;
  int ValueAtX(int x) const;

  CSkinImage m_imgAxis;
  CSkinImage m_imgSel;
  CSkinImage m_imgThumb;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
  int m_nDragOffset = 0;
  QTimer m_stepTimer;
};
