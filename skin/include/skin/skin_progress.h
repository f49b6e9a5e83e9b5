// The conversion progress bar: a trough and a filled part from the skin,
// a range and a position of its own, both unsigned, the position kept
// inside the range.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "skin/skin_image.h"

class CSkinProgress : public QWidget {
  Q_OBJECT
 public:
  explicit CSkinProgress(QWidget* parent = nullptr);

  // File names of the chosen skin; the trough gives the control its size.
  void LoadBitmaps(const char* bar, const char* selection);
  void SetRange(std::uint32_t a, std::uint32_t b);  // either order; no redraw
  void SetPos(std::uint32_t position);
  std::uint32_t GetPos() const { return m_nPos; }
  // A line drawn over the bar, in a smaller font where it would not fit;
  // empty draws none.
  void SetText(const QString& text);
  const QString& Text() const { return m_text; }

  // Width of the filled part in a control of the given width.
  int FilledWidth(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CSkinImage m_imgBar;
  CSkinImage m_imgSel;
  std::uint32_t m_nMin = 0;
  std::uint32_t m_nMax = 100;
  std::uint32_t m_nPos = 0;  // empty until something runs
  QString m_text;
};
