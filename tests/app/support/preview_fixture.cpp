/*
 * Wires the preview part to the queue fixture's library, settings, window and queue, with widgets
 * that controls owns. The options callback reads choices on each call, so a test may change them
 * after construction.
 */
#include "support/preview_fixture.h"

PreviewFixture::PreviewFixture()
    : slider(new CSkinSliderCtrl(&controls)),
      setAsStart(new CSkinButton(QStringLiteral("Start"), &controls)),
      setAsEnd(new CSkinButton(QStringLiteral("End"), &controls)),
      preview(
          library, settings, window, queue, [this] { return choices; },
          PreviewControls{slider, setAsStart, setAsEnd, new CSkinStatic(QString(), &controls),
                          new PreviewSurface(&controls)}) {
  choices.fitWhole = 1;
  preview.SetArea(kArea);
  QObject::connect(&preview, &PreviewTrimming::SourceShown, [this] { ++sourcesShown; });
}

QString PreviewFixture::Text(int row, int column) const {
  return queue.Items().index(row, column).data().toString();
}
