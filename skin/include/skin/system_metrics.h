// The window system's measures the skinned controls place their pieces
// by, taken from the widget's style so they match what it draws.
#pragma once

class QWidget;

// Width of a horizontal scroll bar's thumb: the combo box's arrow button.
int HorizontalThumbWidth(const QWidget* widget);
