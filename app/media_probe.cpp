#include "media_probe.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

std::optional<int> ProbeDurationSeconds(const QString& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
    return std::nullopt;
  }
  std::optional<int> seconds;
  // Formats without a length in their header learn it from the first packets.
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0) {
    seconds = static_cast<int>(format->duration / AV_TIME_BASE);
  }
  avformat_close_input(&format);
  return seconds;
}

void DurationProber::Probe(std::uint64_t itemId, const QString& path) {
  using Answer = std::optional<int>;
  auto promise = std::make_shared<QPromise<Answer>>();
  // The watcher belongs to the prober: once the prober is gone, an answer
  // still on its way reaches no one.
  auto* watcher = new QFutureWatcher<Answer>(this);
  connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher, itemId] {
    watcher->deleteLater();
    if (watcher->future().resultCount() == 0) return;
    if (const Answer seconds = watcher->result()) emit Probed(itemId, *seconds);
  });
  watcher->setFuture(promise->future());
  QThreadPool::globalInstance()->start([promise, path] {
    promise->start();
    promise->addResult(ProbeDurationSeconds(path));
    promise->finish();
  });
}
