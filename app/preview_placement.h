// Where a picture lands in the preview rectangle: as large as fits, with
// its own aspect, centred.
#pragma once

#include <QRect>

QRect PreviewPlacement(int pictureWidth, int pictureHeight, const QRect& area);
