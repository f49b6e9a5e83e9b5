#include "media_probe.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#include "options/trim_time.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

std::optional<int> ProbeDurationTenths(const QByteArray& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<int> tenths;
  // Formats without a length in their header learn it from the first packets.
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0) {
    tenths = static_cast<int>(
        options::TenthsOf(format->duration * (QRF_UNITS_PER_SECOND / AV_TIME_BASE)));
  }
  avformat_close_input(&format);
  return tenths;
}

}  // namespace

std::optional<ProbedMedia> ProbeMedia(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  std::optional<std::vector<qrf::SoundTrack>> tracks = qrf::ProbeSoundTracks(name.toStdString());
  if (!tracks) return std::nullopt;
  return ProbedMedia{ProbeDurationTenths(name), std::move(*tracks)};
}

void MediaProber::Probe(std::uint64_t itemId, const QString& path) {
  using Answer = std::optional<ProbedMedia>;
  auto promise = std::make_shared<QPromise<Answer>>();
  // The watcher belongs to the prober: once the prober is gone, an answer
  // still on its way reaches no one.
  auto* watcher = new QFutureWatcher<Answer>(this);
  connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher, itemId] {
    watcher->deleteLater();
    if (watcher->future().resultCount() == 0) return;
    if (const Answer media = watcher->result()) emit Probed(itemId, *media);
  });
  watcher->setFuture(promise->future());
  QThreadPool::globalInstance()->start([promise, path] {
    promise->start();
    promise->addResult(ProbeMedia(path));
    promise->finish();
  });
}
