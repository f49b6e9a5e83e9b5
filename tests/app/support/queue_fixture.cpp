#include "support/queue_fixture.h"

#include "item_times.h"
#include "options/trim_time.h"
#include "platform/host_window.h"
#include "status_texts.h"
#include "support/dialog_fixture.h"

namespace {

// The settings over a config.ini of no settling time, in the folder.
std::string ConfigIn(const QTemporaryDir& folder) {
  // The folder member is declared before settings, so its directory exists when the settings'
  // initializer calls this.
  const QString path = folder.filePath(QStringLiteral("config.ini"));
  WriteFile(path, "[Transcoding Option]\nConversion Ready Time=0\n");
  return path.toStdString();
}

}  // namespace

QueueFixture::QueueFixture()
    : settings(ConfigIn(folder)),
      window(platform::RegisterHostWindow([](const platform::HostMessage&) {})),
      queue(library, settings, window, [this](const QueueItem& item) {
        // The rates are read at each call, so a test may change them between jobs; ranges are in
        // tenths and get scaled here.
        TranscodeParams block{};
        block.frameRate = frameRate;
        block.graphicRate = graphicRate;
        const ItemRange range = item.range.value_or(ItemRange{});
        block.startTime = range.start * options::kUnitsPerTenth;
        block.endTime = range.end * options::kUnitsPerTenth;
        return block;
      }) {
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
  // Kept from before the pump, so it answers the progress message itself.
  const std::uint32_t shown = queue.OnTranscodeProgress(percent);
  DialogFixture::Pump();
  return shown;
}
