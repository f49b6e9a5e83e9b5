#include "support/queue_fixture.h"

#include "item_times.h"
#include "platform/host_window.h"
#include "program_globals.h"
#include "support/dialog_fixture.h"

QString FakeQueueView::GetItemText(int row, int column) const {
  if (row < 0 || row >= GetItemCount()) return QString();
  return rows[static_cast<std::size_t>(row)].texts[column];
}

void FakeQueueView::SetItemText(int row, int column, const QString& text) {
  rows.at(static_cast<std::size_t>(row)).texts[column] = text;
}

void FakeQueueView::SetItemTimes(int row, int start, int end) {
  rows.at(static_cast<std::size_t>(row)).times = std::pair{start, end};
}

bool FakeQueueView::GetItemTimes(int row, int& start, int& end) const {
  start = 0;
  end = 0;
  if (row < 0 || row >= GetItemCount() || !rows[static_cast<std::size_t>(row)].times) return false;
  std::tie(start, end) = *rows[static_cast<std::size_t>(row)].times;
  return true;
}

void FakeQueueView::FillTranscodeParams(TranscodeParams& block, int row) const {
  block = TranscodeParams{};
  block.hostWindow = hostWindow;
  int start = 0;
  int end = 0;
  GetItemTimes(row, start, end);
  block.startTime = start * kUnitsPerSecond;
  block.endTime = end * kUnitsPerSecond;
}

QueueFixture::QueueFixture()
    : window(platform::RegisterHostWindow([](const platform::HostMessage&) {})),
      queue(library, view, window) {
  g_strConfigPath = folder.filePath(QStringLiteral("config.ini")).toStdString();
  WriteFile(QString::fromStdString(g_strConfigPath),
            "[Transcoding Option]\nConversion Ready Time=0\n");
  g_strOutputFolder.clear();
  view.hostWindow = window;
  QObject::connect(&queue, &ConversionQueue::RunningChanged,
                   [this](bool isRunning) { running.push_back(isRunning); });
}

QueueFixture::~QueueFixture() {
  library.CloseTranscoder();  // gives back the job's device context first
  platform::UnregisterHostWindow(window);
}

void QueueFixture::AddRows(const QStringList& paths) {
  for (const QString& path : paths) {
    FakeQueueView::Row row;
    row.texts[0] = path;
    view.rows.push_back(row);
  }
}

void QueueFixture::ConvertStop() {
  queue.OnConvertStop();
  DialogFixture::Pump();
}

std::uint32_t QueueFixture::Progress(std::uintptr_t percent) {
  const std::uint32_t shown = queue.OnTranscodeProgress(percent);
  DialogFixture::Pump();
  return shown;
}
