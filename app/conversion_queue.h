// The conversion queue: the checked rows of the file list, converted one
// at a time from the top through the library's exports. It owns the rows
// and the run's state and no widgets; what it needs of the window comes
// through QueueView, and what the window should show follows its signals
// and those of its items.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "options/job_outcome.h"
#include "options/job_params.h"
#include "platform/host_window.h"
#include "qrf/qrf.h"
#include "queue_items.h"

class LibraryCalls;

// The job parameters as the option controls stand, and the row in view.
class QueueView {
 public:
  virtual int GetFocusedItem() const = 0;  // -1 when no row has the focus

  // False while a frame rate or a graphic rate is missing.
  virtual bool RatesChosen() const = 0;
  // The options, and the item's own range.
  virtual void FillTranscodeParams(TranscodeParams& block, const QueueItem& item) const = 0;

 protected:
  ~QueueView() = default;
};

class ConversionQueue : public QObject {
  Q_OBJECT
 public:
  ConversionQueue(LibraryCalls& library, QueueView& view, platform::HostWindow hostWindow,
                  QObject* parent = nullptr);

  QueueItems& Items() { return m_items; }
  const QueueItems& Items() const { return m_items; }
  bool IsConverting() const { return m_outcome.has_value(); }

  // Convert / Stop: starts a run when none is converting, else stops it.
  void OnConvertStop();
  void StartConversion();
  void StopConversion();
  // The row whose file is being converted, or -1.
  int FindCurrentItem() const;
  // Opens the next checked row and hands it to the library.
  void OnConvertNext();
  // Returns the percentage to show, at most 100.
  std::uint32_t OnTranscodeProgress(std::uintptr_t percent);
  // -1 when no row takes the failure.
  int OnTranscodeFailed(std::uintptr_t kind, std::intptr_t code);
  // How much of the running job's file was smoothed to fit.
  void OnTranscodeSmoothed(std::uintptr_t milliseconds);

 signals:
  // A run began (true) or ended or was stopped (false).
  void RunningChanged(bool running);
  // The user started a batch: the checked rows, from the top.
  void BatchStarted();
  // A row of the batch came to its end: converted, failed or cancelled.
  // A row that cannot be opened stays checked and is tried again before
  // each next file, so it may end more than once.
  void RowEnded(std::uint64_t itemId, ItemStatus status);
  // Nothing of the batch is left to convert or to wait for.
  void BatchEnded();
  // A source was opened for a job; its picture replaces the preview.
  void SourceOpened();

 protected:
  bool event(QEvent* event) override;

 private:
  // After rows were deleted: losing the converting row stops its file,
  // and the run goes on once the library has let go of it.
  void OnRowsDeleted();
  // Before every row is deleted: the run ends.
  void OnDeletingAll();
  // The converting row shows what its job's messages came to so far.
  void ShowOutcome(int row);
  // The row fails before its job starts, and the batch moves on.
  void Refuse(int row, std::intptr_t code, const QString& text);

  LibraryCalls& m_library;
  QueueView& m_view;
  platform::HostWindow m_hostWindow;
  QueueItems m_items;
  // Present while a job runs, from Transcode to its last message.
  std::optional<options::JobOutcome> m_outcome;
  bool m_bStopRequested = false;
  bool m_bRestartAfterStop = false;
  std::uint64_t m_currentId = 0;
  QString m_strCurDest;
  // What this run has written, so a later source of the same name never
  // replaces it.
  options::BatchDestinations m_written;
};
