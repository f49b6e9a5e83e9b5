// The preview and trim part alone over a queue with no window: its
// slider, buttons and picture area, and the library stand-in.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "preview_surface.h"
#include "preview_trimming.h"
#include "skin/skin_button.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_static.h"
#include "support/queue_fixture.h"

class PreviewFixture : public QueueFixture {
 public:
  // The picture area is kArea.
  PreviewFixture();

  // As a click on the row does.
  void Select(int row) { preview.Show(row); }
  // What the list shows in the cell.
  QString Text(int row, int column) const;

  static constexpr QRect kArea{10, 10, 316, 236};

  // The options the preview asks by: the whole picture, unrotated.
  TranscodeParams choices{};
  QWidget controls;
  CSkinSliderCtrl* slider;
  CSkinButton* setAsStart;
  CSkinButton* setAsEnd;
  PreviewTrimming preview;
  // How many times SourceShown came.
  int sourcesShown = 0;
};
