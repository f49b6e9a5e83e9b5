// The preview and the trim points: still pictures of the row the user
// picked, the slider over its source with Set as start / Set as end, and
// while a file converts, the pictures its job reports.
#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>

#include "platform/host_window.h"
#include "qrf/qrf.h"

class CSkinButton;
class CSkinSliderCtrl;
class CSkinStatic;
class ConversionQueue;
class LibraryCalls;
class PreviewSurface;
class ProgramSettings;

// The controls the preview drives, as the window made them.
struct PreviewControls {
  CSkinSliderCtrl* slider;
  CSkinButton* setAsStart;
  CSkinButton* setAsEnd;
  CSkinStatic* playGround;
  PreviewSurface* surface;
};

class PreviewTrimming : public QObject {
  Q_OBJECT
 public:
  // The options as they stand, for the picture the next job would make.
  using PictureChoices = std::function<TranscodeParams()>;

  // The rows are the queue's; while it converts the library holds its job's
  // source, so no other is opened.
  PreviewTrimming(LibraryCalls& library, const ProgramSettings& settings,
                  platform::HostWindow hostWindow, ConversionQueue& queue, PictureChoices choices,
                  const PreviewControls& controls, QObject* parent = nullptr);
  ~PreviewTrimming() override;

  QrfBitmap Bitmap() const { return m_bitmap; }
  // The preview picture's rectangle, in the window's client coordinates.
  QRect Area() const { return m_area; }
  void SetArea(const QRect& area);

  // A job's progress message: its picture, shown until the job ends.
  void ShowJobPicture(QrfBitmap bitmap, std::uint32_t percent);
  // A failure the library reported outside a job belongs to the source
  // the preview opened.
  void OnSourceFailed(std::uintptr_t kind, std::intptr_t code);
  void Draw();

 public slots:
  // Opens the row's source, shows its picture at its start point and puts
  // its range on the slider.
  void Show(int row);
  // The picture again, as the options now make it.
  void Refresh();
  void OnSliderScrolled();
  void SetAsStart();
  void SetAsEnd();
  // No picture of a row deleted may stay as if it were another's.
  void Forget();

 signals:
  // A row's source was opened for the preview.
  void SourceShown();

 private:
  // The row shown, or -1 once it is gone.
  int ShownRow() const;
  void ReplaceBitmap(QrfBitmap bitmap);
  QrfBitmap PreviewAt(int tenths);
  // The slider's selection becomes the row's range.
  void StoreTrimPoints(int row);
  // The slider's position as H:MM:SS.s, in its tooltip and beside the thumb
  // while it is dragged.
  void ShowSliderTime();
  void SetTrimControlsEnabled(bool enabled);

  LibraryCalls& m_library;
  const ProgramSettings& m_settings;
  platform::HostWindow m_hostWindow;
  ConversionQueue& m_queue;
  PictureChoices m_choices;
  PreviewControls m_controls;
  // The item the slider shows; rows move, ids stay.
  std::uint64_t m_shownId = 0;
  QrfBitmap m_bitmap = 0;
  bool m_clearFirst = false;
  QRect m_area;
};
