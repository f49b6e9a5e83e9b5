// The conversion queue: the checked rows of the file list, converted one
// at a time from the top through the library's exports. It owns the run's
// state and no widgets; what it needs of the window comes through
// QueueView, and what the window should show follows its signals.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "options/job_params.h"
#include "platform/host_window.h"
#include "qrf/qrf.h"

class LibraryCalls;

// The file list's rows as the queue reads and writes them, and the job
// parameters as the option controls stand.
class QueueView {
 public:
  virtual int GetItemCount() const = 0;
  virtual QString GetItemText(int row, int column) const = 0;
  virtual void SetItemText(int row, int column, const QString& text) = 0;
  virtual void SetItemToolTip(int row, int column, const QString& text) = 0;
  virtual bool GetCheck(int row) const = 0;
  virtual void SetCheck(int row, bool checked) = 0;
  virtual int GetFocusedItem() const = 0;  // -1 when no row has the focus
  virtual void SetItemTimes(int row, int start, int end) = 0;
  virtual bool GetItemTimes(int row, int& start, int& end) const = 0;

  // False while a frame rate or a graphic rate is missing.
  virtual bool RatesChosen() const = 0;
  virtual void FillTranscodeParams(TranscodeParams& block, int row) const = 0;
  // True when the trim slider covers the whole source: the job then runs
  // to the source's very end.
  virtual bool WholeSourceSelected() const = 0;

 protected:
  ~QueueView() = default;
};

class ConversionQueue : public QObject {
  Q_OBJECT
 public:
  ConversionQueue(LibraryCalls& library, QueueView& view, platform::HostWindow hostWindow,
                  QObject* parent = nullptr);

  bool IsConverting() const { return m_bConverting; }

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
  // After checked rows were deleted: losing the converting row stops its
  // file, and the run goes on once the library has let go of it.
  void OnRowsDeleted();
  // Before every row is deleted: the run ends.
  void OnDeletingAll();

 signals:
  // A run began (true) or ended or was stopped (false).
  void RunningChanged(bool running);
  // A source was opened for a job; its picture replaces the preview.
  void SourceOpened();

 protected:
  bool event(QEvent* event) override;

 private:
  LibraryCalls& m_library;
  QueueView& m_view;
  platform::HostWindow m_hostWindow;
  bool m_bConverting = false;
  bool m_bStopRequested = false;
  bool m_bRestartAfterStop = false;
  QString m_strCurSource;
  QString m_strCurDest;
  // What this run has written, so a later source of the same name never
  // replaces it.
  options::BatchDestinations m_written;
};
