#include "item_times.h"

#include "options/status_texts.h"

QString FormatItemTime(int seconds) { return QString::fromStdString(options::ClockText(seconds)); }
