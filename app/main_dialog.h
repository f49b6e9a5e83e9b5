// The main window: it makes the controls, places them from the skin,
// builds the menus, and composes the parts that own the program's state:
// the queue with the file list over it, the options, the preview with its
// trim points, and the batch's progress. Library messages arrive as
// posted events, handled in the order they were posted, and go to the part
// they concern.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

#include "batch_progress.h"
#include "conversion_options.h"
#include "conversion_queue.h"
#include "file_list.h"
#include "platform/host_window.h"
#include "preview_trimming.h"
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
class ProgramSettings;
class QAction;
class QMenu;
class QMenuBar;
class QMouseEvent;
class WindowMessageEvent;

inline const QString kWindowTitle = QStringLiteral("QRF Transcoder");

// Each control's object name is its member's name, which is also how a
// skin's skin.ini names it. The window keeps the controls to make, place
// and skin them; what they show is the parts' own.
class CMainDialog : public QDialog {
  Q_OBJECT
 public:
  CMainDialog(ProgramSettings& settings, LibraryCalls& library, QWidget* parent = nullptr);
  ~CMainDialog() override;

  platform::HostWindow HostWindow() const { return m_hostWindow; }
  ConversionQueue& Queue() { return m_queue; }
  // The file list's rows.
  QueueItems& Items() { return m_queue.Items(); }
  FileList& Files() { return *m_files; }
  ConversionOptions& Options() { return *m_options; }
  PreviewTrimming& Preview() { return *m_preview; }
  BatchProgress& Batch() { return *m_batch; }

  // Shows the window where it was last closed, or in the middle of the
  // screen; placed once the window is on the screen.
  void ShowAtLastPlace();

 public slots:
  void SaveSettings();
  void ChooseOutputFolder();
  // Shows the output folder in the desktop's file manager.
  void OpenOutputFolder();
  // File > Exit: leaves without saving the settings.
  void OnExit();
  void ShowAbout();
  // A Skin menu item: the skin it names becomes the chosen one.
  void OnSkinChosen(int commandId);
  // Shows or hides the menu bar and the window frame with it.
  void OnMenuBar();
  void OnConvertStop();

  // The viewer.
  void OnOpenQrfFile();
  // Plays the file a finished row wrote.
  void OnRowDoubleClicked(int row);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void CreateParts();
  void CreateMenus();
  // True when the window may close: no file is being converted, or the
  // user agrees to stop it.
  bool ConfirmClose();
  // The Setting button's tooltip names the folder files go to.
  void ShowOutputFolder();
  void ApplyMenuColours();
  void PlaceControls();
  void ConnectControls();
  void OnWindowMessage(WindowMessageEvent& message);
  void OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap);
  // Convert and Stop, in the buttons and the menu, as the queue runs.
  void SetConvertLook(bool converting);
  void ShowBatchTitle(const QString& text);
  void OpenViewer(const QString& path);
  void MoveToLastPlace();
  void SavePlace();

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

  ProgramSettings& m_settings;
  LibraryCalls& m_library;
  platform::HostWindow m_hostWindow;
  ConversionQueue m_queue;
  std::unique_ptr<FileList> m_files;
  std::unique_ptr<ConversionOptions> m_options;
  std::unique_ptr<PreviewTrimming> m_preview;
  std::unique_ptr<BatchProgress> m_batch;

  QWidget* m_client;
  PreviewSurface* m_previewSurface;
  // Shown and not placed yet.
  bool m_placePending = false;
};
