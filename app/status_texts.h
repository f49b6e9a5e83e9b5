// The Status column's texts, as Qt strings.
#pragma once

#include <QString>
#include <cstdint>

#include "options/status_texts.h"
#include "queue_items.h"

using options::kStatusCancel;
using options::kStatusConverting;
using options::kStatusFinish;
using options::kStatusNoRates;

// A source that could not be opened.
inline QString OpenErrorText(std::int32_t result) {
  return QString::fromStdString(options::OpenErrorText(result));
}

// A job that reported WM_TRANSCODE_FAILED.
inline QString FailureText(std::uintptr_t kind, std::intptr_t code) {
  return QString::fromStdString(options::FailureText(kind, code));
}

// What a row's Status column shows.
inline QString StatusText(const QueueItem& item) {
  switch (item.status) {
    case ItemStatus::Converting:
      return QString::fromLatin1(kStatusConverting);
    case ItemStatus::Finished:
      return QString::fromStdString(options::FinishText(item.smoothedMilliseconds));
    case ItemStatus::Cancelled:
      return QString::fromLatin1(kStatusCancel);
    case ItemStatus::Failed:
      return item.failureText;
    case ItemStatus::None:
      break;
  }
  return {};
}
