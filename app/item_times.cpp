#include "item_times.h"

QString FormatItemTime(int seconds) {
  return QString::asprintf("%0d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}
