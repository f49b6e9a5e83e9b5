// The conversion queue: the checked rows of the file list, converted one
// at a time from the top through the library's exports. It owns the rows
// and the run's state and no widgets: it is the one place that knows
// whether files are being converted. The options come from a function
// given at construction, and what the window shows follows its signals
// and those of its items.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "options/job_outcome.h"
#include "options/job_params.h"
#include "platform/host_window.h"
#include "qrf/qrf.h"
#include "queue_items.h"

class LibraryCalls;
class ProgramSettings;

// A job's parameters as the options stand, with the item's own range; a
// frame rate or graphic rate below 1 is one not chosen.
using JobParamsFor = std::function<TranscodeParams(const QueueItem& item)>;

class ConversionQueue : public QObject {
  Q_OBJECT
 public:
  ConversionQueue(LibraryCalls& library, const ProgramSettings& settings,
                  platform::HostWindow hostWindow, JobParamsFor jobParams,
                  QObject* parent = nullptr);

  QueueItems& Items() { return m_items; }
  const QueueItems& Items() const { return m_items; }
  // A job is in the library's hands, stopped or not: no other source may
  // be opened.
  bool IsConverting() const { return m_outcome.has_value(); }
  // Between Convert and the end of the run or Stop, as RunningChanged said
  // last.
  bool IsRunning() const { return m_running; }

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
  // False when no job runs: the failure is the previewed source's.
  bool OnTranscodeFailed(std::uintptr_t kind, std::intptr_t code);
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
  void SetRunning(bool running);

  LibraryCalls& m_library;
  const ProgramSettings& m_settings;
  platform::HostWindow m_hostWindow;
  JobParamsFor m_jobParams;
  QueueItems m_items;
  bool m_running = false;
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
