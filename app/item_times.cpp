#include "item_times.h"

#include <cstdio>

QString FormatItemTime(int seconds) {
  return QString::asprintf("%0d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

bool ParseItemTime(const QString& text, int& seconds) {
  int hours = 0;
  int minutes = 0;
  int secs = 0;
  if (std::sscanf(text.toUtf8().constData(), "%d:%2d:%2d", &hours, &minutes, &secs) != 3) {
    return false;
  }
  seconds = hours * 3600 + minutes * 60 + secs;
  return true;
}
