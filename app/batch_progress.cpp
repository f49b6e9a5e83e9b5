// The batch as the window shows it: files done of files checked and the
// time left, drawn over the progress bar and named in the window title
// for the task bar; once it ends, the summary there and one desktop
// notification. The bar keeps its skin's size and place.
#include "batch_tally.h"
#include "desktop_notifier.h"
#include "main_dialog.h"
#include "skin/skin_progress.h"

void CMainDialog::SetNotifier(std::unique_ptr<DesktopNotifier> notifier) {
  m_notifier = std::move(notifier);
}

void CMainDialog::ConnectBatch() {
  connect(&m_queue, &ConversionQueue::BatchStarted, this, [this] {
    m_batch.Begin();
    m_batchClock.start();
    m_batchRunning = true;
    ShowBatchProgress(0);
  });
  connect(&m_queue, &ConversionQueue::RowEnded, this, [this](std::uint64_t id, ItemStatus status) {
    m_batch.RowEnded(id, status);
    if (m_batchRunning) ShowBatchProgress(0);
  });
  connect(&m_queue, &ConversionQueue::BatchEnded, this, &CMainDialog::EndBatch);
  // Rows deleted while it runs leave less to do, the row being converted
  // too, after which the queue starts again.
  const auto recount = [this] {
    if (m_batchRunning) ShowBatchProgress(0);
  };
  connect(&Items(), &QAbstractItemModel::rowsRemoved, this, recount);
  connect(&m_queue, &ConversionQueue::RunningChanged, this, recount);
}

void CMainDialog::ShowBatchTitle(const QString& text) {
  setWindowTitle(text.isEmpty() ? kWindowTitle : kWindowTitle + QStringLiteral(" - ") + text);
}

void CMainDialog::ShowBatchProgress(double current) {
  // Rows checked or deleted while it runs change what is left to do.
  int left = 0;
  for (int row = 0; row < Items().Count(); ++row) {
    const QueueItem& item = Items().At(row);
    if (item.checked && !m_batch.Ended(item.id)) ++left;
  }
  const QString text = m_batch.ProgressText(m_batch.Done() + left, current, m_batchClock.elapsed());
  m_StaticProgress->SetText(text);
  ShowBatchTitle(text);
}

void CMainDialog::EndBatch() {
  if (!m_batchRunning) return;
  m_batchRunning = false;
  ShowBatchTitle(QString());
  // Convert with nothing checked: nothing to sum up or announce, but
  // the user is told why nothing happened.
  if (m_batch.Done() == 0) {
    m_StaticProgress->SetText(QStringLiteral("Nothing to convert: no file is checked"));
    return;
  }
  const QString summary = m_batch.Summary();
  m_StaticProgress->SetText(summary);
  m_notifier->Notify(QStringLiteral("Conversion finished"), summary);
}
