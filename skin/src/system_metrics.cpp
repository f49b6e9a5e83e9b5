/*
 * Asks the widget's own style for the scroll bar thickness.
 */
#include "skin/system_metrics.h"

#include <QStyle>
#include <QWidget>

int HorizontalThumbWidth(const QWidget* widget) {
  return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}
