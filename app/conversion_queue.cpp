#include "conversion_queue.h"

#include <QFile>
#include <QThread>
#include <algorithm>

#include "control_ids.h"
#include "destination_name.h"
#include "item_times.h"
#include "library_calls.h"
#include "list_columns.h"
#include "options/output_folder.h"
#include "options/transcoding_options.h"
#include "platform/host_dc.h"
#include "program_globals.h"
#include "skin/window_message.h"
#include "status_texts.h"

namespace {

const char16_t* Utf16(const QString& text) {
  return reinterpret_cast<const char16_t*>(text.utf16());
}

}  // namespace

ConversionQueue::ConversionQueue(LibraryCalls& library, QueueView& view,
                                 platform::HostWindow hostWindow, QObject* parent)
    : QObject(parent), m_library(library), m_view(view), m_hostWindow(hostWindow) {}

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
  if (m_bConverting) {
    StopConversion();
  } else {
    m_written = {};
    StartConversion();
  }
}

void ConversionQueue::StartConversion() {
  emit RunningChanged(true);
  m_bConverting = false;
  m_bStopRequested = false;
  PostWindowMessage(this, WM_CONVERT_NEXT);
}

void ConversionQueue::StopConversion() {
  emit RunningChanged(false);
  if (!m_bConverting) return;
  if (const int row = FindCurrentItem(); row >= 0) {
    m_view.SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusCancel));
  }
  m_library.StopTranscode();
  m_bStopRequested = true;
}

int ConversionQueue::FindCurrentItem() const {
  // File names are compared as the file system does: exactly.
  for (int row = 0; row < m_view.GetItemCount(); ++row) {
    if (m_view.GetItemText(row, kColumnFile) == m_strCurSource) return row;
  }
  return -1;
}

void ConversionQueue::OnConvertNext() {
  for (int row = 0; row < m_view.GetItemCount(); ++row) {
    if (!m_view.GetCheck(row)) continue;
    // Refused before the source is opened, which would delete an older
    // destination of the same name.
    if (!m_view.RatesChosen()) {
      m_view.SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusNoRates));
      continue;
    }
    // Refused before the source is opened too: the whole file would be
    // converted before its destination failed.
    if (const std::string fault = options::OutputFolderFault(g_strOutputFolder.toStdString());
        !fault.empty()) {
      m_view.SetItemText(row, kColumnStatus, QString::fromStdString(fault));
      continue;
    }
    const QString source = m_view.GetItemText(row, kColumnFile);
    const QString destination = QString::fromStdString(
        m_written.Unwritten(DestinationFor(g_strOutputFolder, source).toStdString()));
    std::int64_t duration = 0;
    const std::int32_t result =
        m_library.NewTranscoder(m_hostWindow, Utf16(source), Utf16(destination), &duration);
    if (const int settle = options::ReadConversionReadyTime(g_strConfigPath); settle > 0) {
      QThread::msleep(static_cast<unsigned long>(settle));
    }
    emit SourceOpened();
    if (!SourceUsable(result)) {
      m_view.SetItemText(row, kColumnStatus, OpenErrorText(result));
      continue;
    }
    m_view.SetItemText(row, kColumnStatus, QString());
    int start = 0;
    int end = 0;
    if (!m_view.GetItemTimes(row, start, end)) {
      m_view.SetItemTimes(row, 0, static_cast<int>(duration / kUnitsPerSecond));
    }
    TranscodeParams block;
    m_view.FillTranscodeParams(block, row);
    if (m_view.WholeSourceSelected()) block.endTime = duration;
    block.hostDC = platform::GetHostDC(m_hostWindow);
    m_bConverting = true;
    m_strCurSource = source;
    m_strCurDest = destination;
    if (m_library.Transcode(block) == 0) {
      // Nothing will ever report on this file: do not wait for it.
      platform::ReleaseHostDC(m_hostWindow, block.hostDC);
      m_bConverting = false;
      m_view.SetItemText(row, kColumnStatus, FailureText(FAIL_RESULT, QRF_E_FAIL));
      continue;
    }
    m_view.SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusConverting));
    return;
  }
  StopConversion();
}

std::uint32_t ConversionQueue::OnTranscodeProgress(std::uintptr_t percent) {
  const std::uint32_t shown = std::min<std::uint32_t>(static_cast<std::uint32_t>(percent), 100);
  if (shown < 100) return shown;
  m_bConverting = false;
  if (!m_bStopRequested) {
    PostWindowMessage(this, WM_CONVERT_NEXT);
    if (const int row = FindCurrentItem(); row >= 0) {
      QFile written(m_strCurDest);
      if (written.open(QIODevice::ReadOnly)) {
        m_view.SetItemText(row, kColumnSize,
                           QString::asprintf("%d", static_cast<int>(written.size() / 1024)));
      }
      m_view.SetCheck(row, false);
      if (m_view.GetItemText(row, kColumnStatus) == QLatin1String(kStatusConverting)) {
        m_view.SetItemText(row, kColumnStatus, QString::fromLatin1(kStatusFinish));
        m_view.SetItemToolTip(row, kColumnSize, m_strCurDest);
        m_written.Written(m_strCurDest.toStdString());
      }
    }
  }
  if (m_bRestartAfterStop) {
    m_bRestartAfterStop = false;
    StartConversion();
  }
  return shown;
}

int ConversionQueue::OnTranscodeFailed(std::uintptr_t kind, std::intptr_t code) {
  int row = FindCurrentItem();
  if (row < 0) row = m_view.GetFocusedItem();
  if (row < 0) return -1;
  // Only the queue's own job writes into the output folder.
  m_view.SetItemText(row, kColumnStatus,
                     m_bConverting ? QString::fromStdString(options::JobFailureText(
                                         kind, code, g_strOutputFolder.toStdString()))
                                   : FailureText(kind, code));
  return 0;
}

void ConversionQueue::OnRowsDeleted() {
  if (!m_bConverting) return;
  if (FindCurrentItem() < 0) {
    StopConversion();
    m_bRestartAfterStop = true;
  } else {
    m_bRestartAfterStop = false;
  }
}

void ConversionQueue::OnDeletingAll() {
  if (m_bConverting) StopConversion();
}
