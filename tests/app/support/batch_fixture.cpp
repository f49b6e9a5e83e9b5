/*
 * Connects the batch progress to plain fields that keep its title and notices, and passes it the
 * queue's answer to each progress message.
 */
#include "support/batch_fixture.h"

#include "support/dialog_fixture.h"
#include "support/notice_recorder.h"

BatchFixture::BatchFixture() : batch(queue, &bar) {
  batch.SetNotifier(std::make_unique<NoticeRecorder>(notices));
  QObject::connect(&batch, &BatchProgress::TitleChanged,
                   [this](const QString& text) { title = text; });
}

void BatchFixture::FileProgress(std::uintptr_t percent) {
  batch.ShowFileProgress(queue.OnTranscodeProgress(percent));
  DialogFixture::Pump();
}
