// What the skinned buttons share: a push button that never acts as the
// dialog's default, drawn from a table of skin bitmaps, one of which its
// state selects. A state without its bitmap leaves the last drawn look in
// place.
#pragma once

#include <QPushButton>
#include <initializer_list>
#include <vector>

#include "skin/skin_image.h"

class CSkinButtonBase : public QPushButton {
  Q_OBJECT
 public:
  void SetToolTipText(const QString& text);

  // The bitmap the button shows in its present state; null when it shows
  // none (and so keeps what was drawn there last).
  const CSkinImage* StateImage() const;

 protected:
  // A table of imageCount bitmaps, all empty.
  CSkinButtonBase(const QString& text, QWidget* parent, int imageCount);

  // File names of the chosen skin, empty for none, one for each index of
  // the table, in order; forgets the last drawn look.
  void LoadImages(std::initializer_list<const char*> fileNames);
  const CSkinImage& Image(int index) const { return m_images[static_cast<std::size_t>(index)]; }
  // The table index for the present state.
  virtual int StateIndex() const = 0;

  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<CSkinImage> m_images;
  const CSkinImage* m_pLastDrawn = nullptr;
};
