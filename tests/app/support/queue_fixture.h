// A conversion queue over the library stand-in, with no window.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "conversion_queue.h"
#include "program_settings.h"
#include "support/fake_library.h"

class QueueFixture {
 public:
  QueueFixture();
  ~QueueFixture();

  // Checked rows, from the top.
  void AddRows(const QStringList& paths);
  const QueueItem& Item(int row) const { return queue.Items().At(row); }
  QString Status(int row) const;
  bool Checked(int row) const { return Item(row).checked; }
  void Check(int row, bool checked);

  // Convert / Stop, then whatever it posted.
  void ConvertStop();
  // The library's progress message, then whatever the queue posted.
  std::uint32_t Progress(std::uintptr_t percent);

  QTemporaryDir folder;
  ProgramSettings settings;
  platform::HostWindow window;
  FakeLibraryCalls library;
  // The rates the options give; the rest of a job's block is the item's
  // range only.
  int frameRate = 15;
  int graphicRate = 10;
  ConversionQueue queue;
  // Every RunningChanged, in order.
  std::vector<bool> running;
};
