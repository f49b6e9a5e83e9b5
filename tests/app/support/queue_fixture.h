// A conversion queue over rows of the test's own and the library
// stand-in, with no window.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "conversion_queue.h"
#include "support/fake_library.h"

class FakeQueueView final : public QueueView {
 public:
  struct Row {
    QString texts[5];
    QString toolTips[5];
    bool checked = true;
    std::optional<std::pair<int, int>> times;
  };

  int GetItemCount() const override { return static_cast<int>(rows.size()); }
  QString GetItemText(int row, int column) const override;
  void SetItemText(int row, int column, const QString& text) override;
  void SetItemToolTip(int row, int column, const QString& text) override {
    rows.at(static_cast<std::size_t>(row)).toolTips[column] = text;
  }
  bool GetCheck(int row) const override { return rows.at(static_cast<std::size_t>(row)).checked; }
  void SetCheck(int row, bool checked) override {
    rows.at(static_cast<std::size_t>(row)).checked = checked;
  }
  int GetFocusedItem() const override { return focused; }
  void SetItemTimes(int row, int start, int end) override;
  bool GetItemTimes(int row, int& start, int& end) const override;
  bool RatesChosen() const override { return ratesChosen; }
  // The window and the row's times only: the options are the window's.
  void FillTranscodeParams(TranscodeParams& block, int row) const override;
  bool WholeSourceSelected() const override { return wholeSource; }

  std::vector<Row> rows;
  int focused = -1;
  bool ratesChosen = true;
  bool wholeSource = true;
  platform::HostWindow hostWindow = 0;
};

class QueueFixture {
 public:
  QueueFixture();
  ~QueueFixture();

  // Checked rows, from the top.
  void AddRows(const QStringList& paths);
  QString Status(int row) const { return view.GetItemText(row, 4); }
  bool Checked(int row) const { return view.GetCheck(row); }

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
