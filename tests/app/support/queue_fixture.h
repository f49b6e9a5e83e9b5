// A conversion queue over the library stand-in, with no window.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "conversion_queue.h"
#include "support/fake_library.h"

class FakeQueueView final : public QueueView {
 public:
  int GetFocusedItem() const override { return focused; }
  bool RatesChosen() const override { return ratesChosen; }
  // The window and the item's range only: the options are the window's.
  void FillTranscodeParams(TranscodeParams& block, const QueueItem& item) const override;

  int focused = -1;
  bool ratesChosen = true;
  platform::HostWindow hostWindow = 0;
};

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
  platform::HostWindow window;
  FakeLibraryCalls library;
  FakeQueueView view;
  ConversionQueue queue;
  // Every RunningChanged, in order.
  std::vector<bool> running;
};
