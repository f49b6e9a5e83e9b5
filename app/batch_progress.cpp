#include "batch_progress.h"

#include "conversion_queue.h"
#include "skin/skin_progress.h"

BatchProgress::BatchProgress(ConversionQueue& queue, CSkinProgress* bar, QObject* parent)
    : QObject(parent), m_queue(queue), m_bar(bar) {
  connect(&m_queue, &ConversionQueue::BatchStarted, this, &BatchProgress::Begin);
  connect(&m_queue, &ConversionQueue::RowEnded, this, [this](std::uint64_t id, ItemStatus status) {
    m_tally.RowEnded(id, status);
    if (m_running) ShowProgress(0);
  });
  connect(&m_queue, &ConversionQueue::BatchEnded, this, &BatchProgress::End);
  // Rows deleted while it runs leave less to do, the row being converted
  // too, after which the queue starts again.
  const auto recount = [this] {
    if (m_running) ShowProgress(0);
  };
  connect(&m_queue.Items(), &QAbstractItemModel::rowsRemoved, this, recount);
  connect(&m_queue, &ConversionQueue::RunningChanged, this, recount);
}

void BatchProgress::SetNotifier(std::unique_ptr<DesktopNotifier> notifier) {
  m_notifier = std::move(notifier);
}

void BatchProgress::ShowNote(const QString& text) { m_bar->SetText(text); }

void BatchProgress::ResetBar() {
  m_bar->SetRange(0, 100);
  m_bar->SetPos(0);
}

void BatchProgress::ShowFileProgress(std::uint32_t percent) {
  m_bar->SetPos(percent);
  // At 100 the file counts among those done.
  if (m_running && percent < 100) ShowProgress(percent / 100.0);
}

void BatchProgress::Begin() {
  m_tally.Begin();
  m_clock.start();
  m_running = true;
  ShowProgress(0);
}

void BatchProgress::ShowProgress(double current) {
  // Rows checked or deleted while it runs change what is left to do.
  const QueueItems& items = m_queue.Items();
  int left = 0;
  for (int row = 0; row < items.Count(); ++row) {
    const QueueItem& item = items.At(row);
    if (item.checked && !m_tally.Ended(item.id)) ++left;
  }
  const QString text = m_tally.ProgressText(m_tally.Done() + left, current, m_clock.elapsed());
  m_bar->SetText(text);
  emit TitleChanged(text);
}

void BatchProgress::End() {
  if (!m_running) return;
  m_running = false;
  emit TitleChanged(QString());
  // Convert with nothing checked: nothing to sum up or announce, but
  // the user is told why nothing happened.
  if (m_tally.Done() == 0) {
    m_bar->SetText(QStringLiteral("Nothing to convert: no file is checked"));
    return;
  }
  const QString summary = m_tally.Summary();
  m_bar->SetText(summary);
  m_notifier->Notify(QStringLiteral("Conversion finished"), summary);
}
