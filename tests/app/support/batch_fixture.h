// The batch progress part alone over a queue with no window: its bar, the
// title it offers and what it announces.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "batch_progress.h"
#include "skin/skin_progress.h"
#include "support/queue_fixture.h"

class BatchFixture : public QueueFixture {
 public:
  BatchFixture();

  // The library's progress message, handed on as the window hands it.
  void FileProgress(std::uintptr_t percent);
  QString BarText() const { return bar.Text(); }

  CSkinProgress bar;
  QStringList notices;
  // As TitleChanged said last.
  QString title;
  BatchProgress batch;
};
