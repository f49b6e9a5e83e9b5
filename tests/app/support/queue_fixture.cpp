#include "support/queue_fixture.h"

#include "item_times.h"
#include "options/trim_time.h"
#include "platform/host_window.h"
#include "program_globals.h"
#include "status_texts.h"
#include "support/dialog_fixture.h"

void FakeQueueView::FillTranscodeParams(TranscodeParams& block, const QueueItem& item) const {
  block = TranscodeParams{};
  block.hostWindow = hostWindow;
  const ItemRange range = item.range.value_or(ItemRange{});
  block.startTime = range.start * options::kUnitsPerTenth;
  block.endTime = range.end * options::kUnitsPerTenth;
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
  for (const QString& path : paths) queue.Items().Append(path);
}

QString QueueFixture::Status(int row) const { return StatusText(Item(row)); }

void QueueFixture::Check(int row, bool checked) {
  queue.Items().Update(row, [checked](QueueItem& item) { item.checked = checked; });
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
