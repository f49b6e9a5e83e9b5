// The preview slider: whole seconds of the shown source, with a selection
// range (the trim region) of its own beside the position.
#pragma once

#include <QSlider>

class CSkinSliderCtrl : public QSlider {
  Q_OBJECT
 public:
  explicit CSkinSliderCtrl(QWidget* parent = nullptr);

  // Range lo..hi, all of it selected, position lo.
  void SetRangeAndSelection(int lo, int hi);
  void SetSelection(int start, int end);
  int GetSelectionStart() const { return m_nSelStart; }
  int GetSelectionEnd() const { return m_nSelEnd; }
  int GetPos() const { return value(); }
  void SetPos(int position);  // kept within the range; reports no scroll
  int GetRangeMax() const { return maximum(); }
  void SetTicFreq(int frequency);

 signals:
  // The user moved the position (drag, click, keys): the window shows it.
  void Scrolled();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
};
