// The main window: the file list and queue, the conversion options, the
// preview with its trim points, and the commands that drive them. Library
// messages arrive as posted events, handled in the order they were posted.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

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

class CMainDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CMainDialog(LibraryCalls& library, QWidget* parent = nullptr);
  ~CMainDialog() override;

  platform::HostWindow HostWindow() const { return m_hostWindow; }

  // Window and commands.
  void OnCommand(int id);
  void SaveSettings();
  void ChooseOutputFolder();
  void ShowAbout();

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

  // File list and queue.
  void OnAddFiles();
  void AddFiles(const QStringList& paths);
  void OnDeleteChecked();
  void OnDeleteAll();
  void CheckRows(bool check, bool highlightedOnly);
  void OnConvertStop();
  void StartConversion();
  void StopConversion();
  int FindCurrentItem() const;
  void SetItemTimes(int row, int start, int end);
  bool GetItemTimes(int row, int& start, int& end) const;
  void OnConvertNext();
  void OnTranscodeProgress(std::uintptr_t percent, std::intptr_t bitmap);
  int OnTranscodeFailed(std::uintptr_t kind, std::intptr_t code);
  void OnShowListMenu(int x, int y);
  void OnListKeyDown(int key);

  // Options.
  void InitOptionControls();
  void ApplyOptions();
  void FillTranscodeParams(TranscodeParams& block, int row) const;

  // Preview and trimming.
  void OnItemShown();
  void OnSliderScrolled();
  void OnRotateChanged();
  void OnSetAsStart();
  void OnSetAsEnd();
  void RefreshPreview(int rotation);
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

  // The ten images of the window's own surface.
  WindowSkin m_skin;

  // Queue state.
  bool m_bConverting = false;
  bool m_bStopRequested = false;
  bool m_bRestartAfterStop = false;
  bool m_bClearPreview = false;
  QString m_strCurSource;
  QString m_strCurDest;
  QrfBitmap m_hPreviewBitmap = 0;

  // Index in m_cmbQuality of the profile the user may edit.
  int m_nCustomProfile = 0;

  // The preview picture's rectangle, in client coordinates.
  QRect m_rcPreview;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void PlaceControls();
  void ConnectControls();
  void OnWindowMessage(WindowMessageEvent& message);
  bool PaintClient();
  void OnClientMouse(QMouseEvent& event);
  void CheckPair(CSkinToggleButton* chosen, CSkinToggleButton* partner);
  void SetConvertLook(bool converting);
  void SetTrimControlsEnabled(bool enabled);
  void ReplacePreviewBitmap(QrfBitmap bitmap);
  void ForgetPreviewPicture();
  int ComboRotation() const;
  int ProfileRotation() const;
  int SelectedFrameRate() const;
  int SelectedGraphicRate() const;
  QrfBitmap PreviewAt(int seconds, int rotation);

  LibraryCalls& m_library;
  platform::HostWindow m_hostWindow = 0;
  QWidget* m_client;
  PreviewSurface* m_previewSurface;
  QAction* m_actConvert = nullptr;
  QAction* m_actStop = nullptr;
};
