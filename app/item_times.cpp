/*
 * Turns tenths into display text through the options code's TenthsText.
 */
#include "item_times.h"

#include "options/trim_time.h"

QString FormatItemTime(std::int64_t tenths) {
  return QString::fromStdString(options::TenthsText(tenths));
}
