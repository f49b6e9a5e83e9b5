/*
 * Runs the checked rows one at a time as a loop of messages. Starting posts WM_CONVERT_NEXT; its
 * handler opens the first checked row that is not refused, hands it to the library and returns.
 * Progress, failure and smoothing reports then collect in m_outcome, and the last progress report
 * ends the row and posts the next message. m_outcome, not m_running, decides whether Convert
 * starts or stops: after a stop it stays set until that last report.
 */
#include "conversion_queue.h"

#include <QFile>
#include <QThread>
#include <algorithm>

#include "control_ids.h"
#include "destination_name.h"
#include "item_times.h"
#include "library_calls.h"
#include "options/output_folder.h"
#include "options/status_texts.h"
#include "options/transcoding_options.h"
#include "options/trim_time.h"
#include "platform/host_dc.h"
#include "program_settings.h"
#include "skin/window_message.h"
#include "status_texts.h"

namespace {

// The pointer lies in the string's own buffer, so the QString must outlive its use and stay
// unchanged meanwhile.
const char16_t* Utf16(const QString& text) {
  return reinterpret_cast<const char16_t*>(text.utf16());
}

void ApplyOutcome(const options::JobOutcome& outcome, QueueItem& item) {
  switch (outcome.Current()) {
    case options::JobOutcome::State::Converting:
      item.status = ItemStatus::Converting;
      break;
    case options::JobOutcome::State::Finished:
      item.status = ItemStatus::Finished;
      item.smoothedMilliseconds = outcome.SmoothedMilliseconds();
      break;
    case options::JobOutcome::State::Cancelled:
      item.status = ItemStatus::Cancelled;
      break;
    case options::JobOutcome::State::Failed:
      item.Fail(outcome.FailureCode(), QString::fromStdString(outcome.FailureText()));
      break;
  }
}

}  // namespace

ConversionQueue::ConversionQueue(LibraryCalls& library, const ProgramSettings& settings,
                                 platform::HostWindow hostWindow, JobParamsFor jobParams,
                                 QObject* parent)
    : QObject(parent),
      m_library(library),
      m_settings(settings),
      m_hostWindow(hostWindow),
      m_jobParams(std::move(jobParams)) {
  // rowsRemoved comes once the rows are gone, so a lost id is found as -1; the reset signal comes
  // while the rows still stand, so the converting one can still be marked.
  connect(&m_items, &QAbstractItemModel::rowsRemoved, this, &ConversionQueue::OnRowsDeleted);
  connect(&m_items, &QAbstractItemModel::modelAboutToBeReset, this,
          &ConversionQueue::OnDeletingAll);
}

bool ConversionQueue::event(QEvent* event) {
  // Posted rather than called, so the handler that posts it finishes its
  // row updates before the next file starts.
  if (event->type() == WindowMessageEvent::EventType() &&
      static_cast<WindowMessageEvent*>(event)->message == WM_CONVERT_NEXT) {
    OnConvertNext();
    return true;
  }
  return QObject::event(event);
}

void ConversionQueue::OnConvertStop() {
  if (m_outcome) {
    StopConversion();
  } else {
    // Cleared only here: a restart after a deleted row goes through StartConversion and still
    // avoids the files this batch wrote.
    m_written = {};
    emit BatchStarted();
    StartConversion();
  }
}

void ConversionQueue::SetRunning(bool running) {
  m_running = running;
  emit RunningChanged(running);
}

void ConversionQueue::StartConversion() {
  SetRunning(true);
  m_bStopRequested = false;
  PostWindowMessage(this, WM_CONVERT_NEXT);
}

// Asks the library to stop but keeps m_outcome, which OnTranscodeProgress clears on the job's last
// report. With no job it merely turns the running state off, which is how OnConvertNext ends a
// run.
void ConversionQueue::StopConversion() {
  SetRunning(false);
  if (!m_outcome) return;
  m_library.StopTranscode();
  m_bStopRequested = true;
  m_outcome->StopRequested();
  if (const int row = FindCurrentItem(); row >= 0) ShowOutcome(row);
}

// Looks the row up by id, since indexes shift as rows are deleted.
int ConversionQueue::FindCurrentItem() const { return m_outcome ? m_items.RowOf(m_currentId) : -1; }

void ConversionQueue::ShowOutcome(int row) {
  m_items.Update(row, [this](QueueItem& item) { ApplyOutcome(*m_outcome, item); });
}

void ConversionQueue::Refuse(int row, std::intptr_t code, const QString& text) {
  m_items.Update(row, [code, &text](QueueItem& item) { item.Fail(code, text); });
  emit RowEnded(m_items.At(row).id, ItemStatus::Failed);
}

// Each call searches from the top again: converted rows have been unchecked, while refused ones
// stay checked and are passed over within the call. It returns after at most one started job.
void ConversionQueue::OnConvertNext() {
  for (int row = 0; row < m_items.Count(); ++row) {
    if (!m_items.At(row).checked) continue;
    // Refused before the source is opened, which would delete an older
    // destination of the same name.
    if (const TranscodeParams chosen = m_jobParams(m_items.At(row));
        chosen.frameRate < 1 || chosen.graphicRate < 1) {
      Refuse(row, 0, QString::fromLatin1(kStatusNoRates));
      continue;
    }
    // Refused before the source is opened too: the whole file would be
    // converted before its destination failed.
    const std::string folder = m_settings.OutputFolder().toStdString();
    if (const std::string fault = options::OutputFolderFault(folder); !fault.empty()) {
      Refuse(row, 0, QString::fromStdString(fault));
      continue;
    }
    const QString source = m_items.At(row).source;
    const QString destination = QString::fromStdString(
        m_written.Unwritten(DestinationFor(m_settings.OutputFolder(), source).toStdString()));
    std::int64_t duration = 0;
    const std::int32_t result =
        m_library.NewTranscoder(m_hostWindow, Utf16(source), Utf16(destination), &duration);
    if (const int settle = options::ReadConversionReadyTime(m_settings.ConfigPath()); settle > 0) {
      QThread::msleep(static_cast<unsigned long>(settle));
    }
    // Sent before the result is checked, so also for a source that failed to open.
    emit SourceOpened();
    if (!m_settings.SourceUsable(result)) {
      Refuse(row, result, OpenErrorText(result));
      continue;
    }
    // Opening the destination replaced whatever the row wrote before.
    m_items.Update(row, [duration](QueueItem& item) {
      item.status = ItemStatus::None;
      item.written.clear();
      // A row's first opening gives it the whole file as its range; one set earlier is kept.
      if (!item.range) item.range = ItemRange{0, static_cast<int>(options::TenthsOf(duration))};
    });
    const QueueItem& item = m_items.At(row);
    // Read again because the row may have its range only now; the first block served only the rate
    // check.
    TranscodeParams block = m_jobParams(item);
    block.hostWindow = m_hostWindow;
    block.endTime = options::JobEndTime(item.JobEndTenths(), duration);
    if (const std::string empty = options::EmptyRangeText(block.startTime, block.endTime, duration);
        !empty.empty()) {
      Refuse(row, 0, QString::fromStdString(empty));
      continue;
    }
    block.hostDC = platform::GetHostDC(m_hostWindow);
    // Set before Transcode, so a report that arrives during the call already finds its job.
    m_outcome.emplace(folder);
    m_currentId = item.id;
    m_strCurDest = destination;
    if (m_library.Transcode(block) == 0) {
      // Nothing will ever report on this file: do not wait for it.
      platform::ReleaseHostDC(m_hostWindow, block.hostDC);
      m_outcome.reset();
      Refuse(row, QRF_E_FAIL, FailureText(FAIL_RESULT, QRF_E_FAIL));
      continue;
    }
    ShowOutcome(row);
    return;
  }
  StopConversion();
  emit BatchEnded();
}

std::uint32_t ConversionQueue::OnTranscodeProgress(std::uintptr_t percent) {
  const std::uint32_t shown = std::min<std::uint32_t>(static_cast<std::uint32_t>(percent), 100);
  if (!m_outcome || !m_outcome->OnProgress(percent)) return shown;
  // Looked up before m_outcome is cleared, since FindCurrentItem gives -1 without it.
  const int row = FindCurrentItem();
  if (!m_bStopRequested) {
    // Posted, so it is handled after m_outcome is cleared below.
    PostWindowMessage(this, WM_CONVERT_NEXT);
    if (row >= 0) {
      m_items.Update(row, [this](QueueItem& item) {
        ApplyOutcome(*m_outcome, item);
        // Failed rows are unchecked too, so a job that ran is not tried again by the batch.
        item.checked = false;
        if (QFile written(m_strCurDest); written.open(QIODevice::ReadOnly)) {
          item.writtenKilobytes = written.size() / 1024;
        }
        if (item.status == ItemStatus::Finished) item.written = m_strCurDest;
      });
      if (m_items.At(row).status == ItemStatus::Finished) {
        m_written.Written(m_strCurDest.toStdString());
      }
    }
  }
  // Cleared before the signals, so a slot called directly by them finds IsConverting() false.
  m_outcome.reset();
  // A stopped row already shows how it ended; a deleted one counts no more.
  if (row >= 0) emit RowEnded(m_items.At(row).id, m_items.At(row).status);
  // A restart outranks the stop that led to it: the batch goes on, and BatchEnded is left for
  // later.
  if (m_bRestartAfterStop) {
    m_bRestartAfterStop = false;
    StartConversion();
  } else if (m_bStopRequested) {
    emit BatchEnded();
  }
  return 100;
}

bool ConversionQueue::OnTranscodeFailed(std::uintptr_t kind, std::intptr_t code) {
  if (!m_outcome) return false;
  // A job's failure belongs to its row, and to no other once that is gone.
  m_outcome->OnFailure(kind, code);
  if (const int row = FindCurrentItem(); row >= 0) ShowOutcome(row);
  return true;
}

void ConversionQueue::OnTranscodeSmoothed(std::uintptr_t milliseconds) {
  if (m_outcome) m_outcome->OnSmoothed(milliseconds);
}

void ConversionQueue::OnRowsDeleted() {
  // Rows go one at a time: the first that took the converting row stopped it.
  if (!m_outcome || m_bRestartAfterStop) return;
  if (FindCurrentItem() < 0) {
    StopConversion();
    m_bRestartAfterStop = true;
  } else {
    m_bRestartAfterStop = false;
  }
}

// Asks for no restart, unlike OnRowsDeleted, as no row is left to go on with.
void ConversionQueue::OnDeletingAll() {
  if (m_outcome) StopConversion();
}
