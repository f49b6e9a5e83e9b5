// The conversion progress bar: a range and a position of its own, both
// unsigned, the position kept inside the range.
#pragma once

#include <QWidget>

#include <cstdint>

class CSkinProgress : public QWidget {
  Q_OBJECT
 public:
  explicit CSkinProgress(QWidget* parent = nullptr);

  void SetRange(std::uint32_t a, std::uint32_t b);  // either order
  void SetPos(std::uint32_t position);
  std::uint32_t GetPos() const { return m_nPos; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t m_nMin = 0;
  std::uint32_t m_nMax = 100;
  std::uint32_t m_nPos = 100;
};
