// The batch as the window shows it: files done of files checked and the
// time left, drawn over the progress bar and offered as the window title
// for the task bar; once it ends, the summary there and one desktop
// notification. The bar also carries short notes where an action did
// nothing.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "batch_tally.h"
#include "desktop_notifier.h"

class CSkinProgress;
class ConversionQueue;

class BatchProgress : public QObject {
  Q_OBJECT
 public:
  // Follows the queue's batches; the bar keeps its skin's size and place.
  BatchProgress(ConversionQueue& queue, CSkinProgress* bar, QObject* parent = nullptr);

  // Where a finished batch is announced: the desktop's notifications
  // unless another is given.
  void SetNotifier(std::unique_ptr<DesktopNotifier> notifier);

  // A job's progress message, at most 100.
  void ShowFileProgress(std::uint32_t percent);

 public slots:
  void ShowNote(const QString& text);
  // A source was opened for the preview: the bar starts from nothing.
  void ResetBar();

 signals:
  // What the window title should add to the program's name; empty once
  // the batch is over.
  void TitleChanged(const QString& text);

 private:
  void Begin();
  // current: how far the file being converted is, 0 to 1.
  void ShowProgress(double current);
  void End();

  ConversionQueue& m_queue;
  CSkinProgress* m_bar;
  BatchTally m_tally;
  QElapsedTimer m_clock;
  bool m_running = false;
  std::unique_ptr<DesktopNotifier> m_notifier = std::make_unique<DbusNotifier>();
};
