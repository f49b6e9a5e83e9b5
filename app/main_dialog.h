// The main window: the file list and queue, the conversion options, the
// preview with its trim points, and the commands that drive them. Library
// messages arrive as posted events, handled in the order they were posted.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "batch_tally.h"
#include "conversion_queue.h"
#include "desktop_notifier.h"
#include "media_probe.h"
#include "platform/host_window.h"
#include "qrf/qrf.h"
#include "skin/window_frame.h"

class CSkinButton;
class CSkinComboBox;
class CSkinListCtrl;
class CSkinProgress;
class CSkinSliderCtrl;
class CSkinStatic;
class CSkinToggleButton;
class LibraryCalls;
class PreviewSurface;
class QAction;
class QMenu;
class QMenuBar;
class QMouseEvent;
class WindowMessageEvent;

inline const QString kWindowTitle = QStringLiteral("QRF Transcoder");

// Each control's object name is its member's name, which is also how a
// skin's skin.ini names it.
class CMainDialog : public QDialog, private QueueView {
  Q_OBJECT
 public:
  explicit CMainDialog(LibraryCalls& library, QWidget* parent = nullptr);
  ~CMainDialog() override;

  platform::HostWindow HostWindow() const { return m_hostWindow; }
  const ConversionQueue& Queue() const { return m_queue; }
  // The file list's rows.
  QueueItems& Items() { return m_queue.Items(); }
  QrfBitmap PreviewBitmap() const { return m_hPreviewBitmap; }
  // The preview picture's rectangle, in client coordinates.
  QRect PreviewArea() const { return m_rcPreview; }

  void FillTranscodeParams(TranscodeParams& block, const QueueItem& item) const override;
  // Shows the window where it was last closed. Placed once shown: a place
  // given before the window manager has taken the window leaves Qt with a
  // wrong idea of it, and the menus open away from the window.
  void ShowAtLastPlace();
  // Where a finished batch is announced: the desktop's notifications
  // unless another is given.
  void SetNotifier(std::unique_ptr<DesktopNotifier> notifier);

 public slots:
  void SaveSettings();
  void ChooseOutputFolder();
  // Shows the output folder in the desktop's file manager.
  void OpenOutputFolder();
  // Tools > Silent sound: kept in config.ini at once, as every job reads it.
  void OnSilentSound(bool on);
  // File > Exit: leaves without saving the settings.
  void OnExit();
  void ShowAbout();
  // A Skin menu item: the skin it names becomes the chosen one.
  void OnSkinChosen(int commandId);
  // Shows or hides the menu bar and the window frame with it.
  void OnMenuBar();

  // File list and queue.
  void OnAddFiles();
  // Adds the video files of a chosen folder.
  void OnAddFolder();
  // Says so when the folder brings no new rows.
  void AddFolder(const QString& folder);
  // A folder among the paths adds the video files inside it, not itself.
  // Returns the number of rows added.
  int AddFiles(const QStringList& paths);
  void OnDeleteChecked();
  // Removes the highlighted rows (the Delete key).
  void OnDeleteSelected();
  void OnDeleteAll();
  void CheckRows(bool check, bool highlightedOnly);
  void OnConvertStop();
  void OnShowListMenu(const QPoint& screenPosition);
  void OnListKeyDown(int key);

  // The viewer.
  void OnOpenQrfFile();
  // Plays the file a finished row wrote.
  void OnRowDoubleClicked(int row);

  // Options.
  void ApplyOptions();
  // The frame rates name the rate the files will play where it is not the
  // chosen one.
  void ShowPlayRate();

  // Preview and trimming.
  void OnItemShown();
  void OnSliderScrolled();
  void OnSetAsStart();
  void OnSetAsEnd();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // QueueView: the row in view and the options, for the queue.
  int GetFocusedItem() const override;
  bool RatesChosen() const override;

  void CreateControls();
  void CreateMenus();
  // True when the window may close: no file is being converted, or the
  // user agrees to stop it.
  bool ConfirmClose();
  // The Setting button's tooltip names the folder files go to.
  void ShowOutputFolder();
  void ApplyMenuColours();
  void PlaceControls();
  void ConnectControls();
  // Each added row's length is read apart from the window.
  void ConnectItems();
  void OnWindowMessage(WindowMessageEvent& message);
  void OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap);

  // The batch's progress, time left and summary.
  void ConnectBatch();
  // current: how far the file being converted is, 0 to 1.
  void ShowBatchProgress(double current);
  void ShowBatchTitle(const QString& text);
  void EndBatch();
  void OpenViewer(const QString& path);

  // Skin choice and loading.
  void ChooseSkin();
  void LoadSkinBitmaps();
  void ApplySkinLayout();
  void ReloadSkin();
  void SelectSkin(int commandId);

  // The window's own skin: shape, menu bar, file list placement.
  void ReadMenuBarSetting();
  void ApplyWindowShape();
  void OnSize();
  bool PaintClient();
  void OnClientMouse(QMouseEvent& event);

  // Choices kept in config.ini for the next start.
  void SavePlace();
  void RestoreOutputFolder();
  void SaveOutputFolder();
  void RestoreChoices();
  // The editable profile's rates as last chosen.
  void RestoreCustomRates();
  void SaveChoices();

  // Options.
  void InitOptionControls();
  void CheckPair(CSkinToggleButton* chosen, CSkinToggleButton* partner);
  // The selected profile's name carries the size of an hour of output, as
  // the rates and channels now stand.
  void ShowEstimate();
  int ComboRotation() const;
  int SelectedFrameRate() const;
  int SelectedGraphicRate() const;

  // Preview.
  void SetConvertLook(bool converting);
  void SetTrimControlsEnabled(bool enabled);
  void ReplacePreviewBitmap(QrfBitmap bitmap);
  void ForgetPreviewPicture();
  QrfBitmap PreviewAt(int tenths);
  void RefreshPreview();
  // The slider's selection becomes the row's range.
  void StoreTrimPoints(int row);
  // The slider's position as H:MM:SS.s, in its tooltip and beside the thumb
  // while it is dragged.
  void ShowSliderTime();
  void DrawPreview();

  // Controls, named as a skin's skin.ini names them.
  CSkinButton* m_btnAddItem;
  CSkinButton* m_btnDeleteItem;
  CSkinButton* m_btnTransItem;
  CSkinButton* m_btnSetting;
  CSkinButton* m_btnAbout;
  CSkinButton* m_btnMenuBar;
  CSkinButton* m_btnMenuMin;
  CSkinButton* m_btnMenuMax;
  CSkinButton* m_btnMenuClose;
  CSkinButton* m_btnSetAsStart;
  CSkinButton* m_btnSetAsEnd;
  CSkinButton* m_btnIdleFocus;
  CSkinToggleButton* m_btnFullImage;
  CSkinToggleButton* m_btnFullScreen;
  CSkinToggleButton* m_btnAudioMono;
  CSkinToggleButton* m_btnAudioStereo;
  CSkinComboBox* m_cmbSize;
  CSkinComboBox* m_cmbQuality;
  CSkinComboBox* m_cmbSampleRate;
  CSkinComboBox* m_cmbGraphicRate;
  CSkinComboBox* m_cmbFrameRate;
  CSkinComboBox* m_cmbRotate;
  CSkinListCtrl* m_listItems;
  CSkinSliderCtrl* m_Slider;
  CSkinStatic* m_StaticSize;
  CSkinStatic* m_StaticQuality;
  CSkinStatic* m_StaticSampleRate;
  CSkinStatic* m_StaticAudioChannel;
  CSkinStatic* m_StaticGraphicRate;
  CSkinStatic* m_StaticFrameRate;
  CSkinStatic* m_StaticRotate;
  CSkinStatic* m_StaticGroupBox;
  CSkinStatic* m_StaticPlayGround;
  CSkinProgress* m_StaticProgress;
  QMenuBar* m_menuBar;
  QMenu* m_menuTools = nullptr;
  QAction* m_actSkins[3] = {};
  QAction* m_actConvert = nullptr;
  QAction* m_actStop = nullptr;

  // The ten images of the window's own surface.
  WindowSkin m_skin;

  LibraryCalls& m_library;
  platform::HostWindow m_hostWindow;
  ConversionQueue m_queue;
  // Reads each added file's length for the list.
  DurationProber m_prober;
  BatchTally m_batch;
  QElapsedTimer m_batchClock;
  bool m_batchRunning = false;
  std::unique_ptr<DesktopNotifier> m_notifier = std::make_unique<DbusNotifier>();
  bool m_bClearPreview = false;
  QrfBitmap m_hPreviewBitmap = 0;

  // Index in m_cmbQuality of the profile the user may edit.
  int m_nCustomProfile = 0;

  QRect m_rcPreview;
  QWidget* m_client;
  PreviewSurface* m_previewSurface;
};
