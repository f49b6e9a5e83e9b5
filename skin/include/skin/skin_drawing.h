// The two ways skin pieces reach the screen. Both stretch the whole image
// into the target without smoothing, pixel for pixel at natural size.
#pragma once

#include <QRect>

#include "skin/skin_image.h"

class QPainter;

// Leaves out the pixels of the key colour. An empty image draws nothing.
void DrawTransparent(QPainter& painter, const QRect& target, const CSkinImage& image,
                     ColourRef key);

// Copies every pixel. An empty image draws nothing.
void DrawOpaque(QPainter& painter, const QRect& target, const CSkinImage& image);

// The image's own size at the given place.
QRect NaturalRect(const QPoint& topLeft, const CSkinImage& image);
