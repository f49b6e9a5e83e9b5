// Choosing the skin from config.ini and the Skin menu, loading its bitmaps
// into every control and laying the window out from its skin.ini.
#include <QAction>
#include <QMenu>

#include "control_ids.h"
#include "main_dialog.h"
#include "platform/profile.h"
#include "program_settings.h"
#include "skin/skin_button.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_progress.h"
#include "skin/skin_settings.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_state.h"
#include "skin/skin_static.h"
#include "skin/skin_toggle_button.h"
#include "skin/window_message.h"

namespace {

// Without an outline the window keeps a client area of this size.
constexpr int kClientSizeWithoutOutline = 200;

// Every combo takes the same files, so a skin draws them all alike. The states come in a different
// order in each call: N, D, F for the frame, N, F, D for the items and N, P, F, D for the button.
void LoadComboBitmaps(CSkinComboBox* combo) {
  combo->LoadFrameBitmaps("CmbOut_N.bmp", "CmbOut_D.bmp", "CmbOut_F.bmp");
  combo->LoadItemBitmaps("ListBk_N.bmp", "ListBk_F.bmp", "ListBk_D.bmp", "ListText_N.bmp",
                         "ListText_F.bmp", "ListText_D.bmp");
  combo->LoadButtonBitmaps("CmbBtn_N.bmp", "CmbBtn_P.bmp", "CmbBtn_F.bmp", "CmbBtn_D.bmp");
}

// The first skin command gives 0 and the id after it 1. The result indexes m_actSkins and is what
// config.ini stores, so the skin ids must follow one another in menu order.
int SkinIndex(int commandId) { return commandId - ids::kSkin1; }

}  // namespace

// Puts the skin names into the menu and sets the current skin's name and skin.ini path; it loads
// no bitmaps. ApplySkinLayout reads that path, so this has to run first.
void CMainDialog::ChooseSkin() {
  Skin& skin = CurrentSkin();
  const std::array<std::string, kSkinCount> names = ReadSkinNames(m_settings.ConfigPath());
  for (int i = 0; i < kSkinCount; ++i) {
    QAction* action = m_actSkins[i];
    const std::string& name = names[static_cast<std::size_t>(i)];
    // The first entry stays in the menu with the text it has when its name is empty; a later one
    // is taken out.
    if (!name.empty()) {
      action->setText(QString::fromStdString(name));
    } else if (i > 0) {
      // A skin without a name is no choice at all.
      if (QMenu* menu = qobject_cast<QMenu*>(action->parent())) menu->removeAction(action);
    }
  }
  // With no skin selected the previous one stays.
  if (const int chosen = ReadSelectedSkin(m_settings.ConfigPath()); chosen >= 0) {
    skin.name = QString::fromStdString(names[static_cast<std::size_t>(chosen)]);
  }
  skin.iniPath = skin.Folder() + "skin.ini";
}

// Moves the check mark and records the choice, no more. The new skin appears when ReloadSkin reads
// the index back.
void CMainDialog::SelectSkin(int commandId) {
  for (QAction* action : m_actSkins) action->setChecked(false);
  m_actSkins[SkinIndex(commandId)]->setChecked(true);
  WriteSelectedSkin(m_settings.ConfigPath(), SkinIndex(commandId));
}

void CMainDialog::LoadSkinBitmaps() {
  CSkinImage transparent;
  // The pixel at (1, 1) gives the transparent colour, or 0 when the bitmap does not load.
  // ApplyWindowShape and PaintClient use the value later.
  CurrentSkin().transparent =
      transparent.LoadFromSkin("transparent.bmp") == 0 ? transparent.GetPixel(1, 1) : 0;

  m_listItems->LoadHeaderBitmaps("LstHeader.bmp", "LstHeaderSep.bmp", "LstTextColor.bmp");
  m_listItems->LoadColourBitmaps("lstbk.bmp", "lstfr.bmp");
  m_listItems->LoadHighlightBitmaps("lstselbk.bmp", "lstselfr.bmp");
  // Has to follow the list's loading, because it copies the highlight colours out of the list's
  // palette.
  ApplyMenuColours();
  m_btnFullImage->LoadBitmapSet("FullImage", false);
  m_btnFullScreen->LoadBitmapSet("FullScreen", false);

  m_skin.Load();
  // The shared skin state points into this window's m_skin and holds no copy, so the pointer is
  // good only while the window lives.
  CurrentSkin().background = &m_skin.background;

  m_btnAddItem->LoadBitmapSet("Add");
  m_btnDeleteItem->LoadBitmapSet("Delete");
  // A skin change while converting keeps the Stop look.
  m_btnTransItem->LoadBitmapSet(m_queue.IsRunning() ? "CvtEnd" : "Convert");
  m_btnSetting->LoadBitmapSet("setting");
  m_btnAbout->LoadBitmapSet("About");
  m_btnSetAsStart->LoadBitmapSet("Start");
  m_btnSetAsEnd->LoadBitmapSet("End");

  LoadComboBitmaps(m_cmbSize);
  LoadComboBitmaps(m_cmbQuality);
  LoadComboBitmaps(m_cmbSampleRate);
  m_btnAudioMono->LoadBitmapSet("Mono", true);
  m_btnAudioStereo->LoadBitmapSet("Stereo", true);
  LoadComboBitmaps(m_cmbGraphicRate);
  LoadComboBitmaps(m_cmbFrameRate);
  LoadComboBitmaps(m_cmbRotate);

  // The title-bar buttons have no hover look and show "_N" when disabled.
  m_btnMenuMin->LoadBitmaps("min_N.bmp", "min_N.bmp", "", "min_P.bmp");
  m_btnMenuMax->LoadBitmaps("max_N.bmp", "max_N.bmp", "", "max_P.bmp");
  // The window keeps one size: there is nothing to maximise.
  m_btnMenuMax->hide();
  m_btnMenuClose->LoadBitmaps("close_N.bmp", "close_N.bmp", "", "close_P.bmp");
  m_btnMenuBar->LoadBitmaps("showmenu_N.bmp", "showmenu_N.bmp", "", "showmenu_P.bmp");

  m_Slider->LoadBitmaps("SliderAxis.bmp", "SilderAxisSel.bmp", "SliderBtn.bmp");
  m_Slider->SetRangeAndSelection(0, 100);

  const std::pair<CSkinStatic*, const char*> statics[] = {
      {m_StaticSize, "StaticSize.bmp"},
      {m_StaticQuality, "StaticQuality.bmp"},
      {m_StaticSampleRate, "StaticSampleRate.bmp"},
      {m_StaticAudioChannel, "StaticAudioChannel.bmp"},
      {m_StaticGraphicRate, "StaticGraphicRate.bmp"},
      {m_StaticFrameRate, "StaticFrameRate.bmp"},
      {m_StaticRotate, "StaticRotate.bmp"},
      {m_StaticGroupBox, "StaticGroup.bmp"},
  };
  for (const auto& [control, file] : statics) control->LoadBitmap(file);
  m_StaticProgress->LoadBitmaps("ProgressBar.bmp", "ProgressSel.bmp");
  m_StaticPlayGround->LoadBitmap("playback.bmp");
}

// Sizes the client by the outline bitmap, then places the controls and the preview. It needs the
// path from ChooseSkin and the outline from LoadSkinBitmaps.
void CMainDialog::ApplySkinLayout() {
  const std::string& iniPath = CurrentSkin().iniPath;
  const bool outlined = !m_skin.outline.IsNull();
  m_client->setFixedSize(outlined ? m_skin.outline.GetWidth() : kClientSizeWithoutOutline,
                         outlined ? m_skin.outline.GetHeight() : kClientSizeWithoutOutline);

  // A control's object name is its section.
  for (QWidget* control : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const std::string section = control->objectName().toStdString();
    if (section.empty()) continue;
    const std::optional<QPoint> position = ReadPosition(iniPath, section.c_str());
    // A control without a position in skin.ini stays where it was, which after a skin change is
    // its place in the previous skin.
    if (position) control->move(*position);
  }

  const QPoint topLeft = ReadPosition(iniPath, "PlayerScreenLeftTop").value_or(QPoint(0, 0));
  const QPoint bottomRight =
      ReadPosition(iniPath, "PlayerScreenRightBottom").value_or(QPoint(100, 100));
  // The right bottom corner lies just outside the area: (10, 20) and (330, 260) give 320 by 240.
  // Building the QRect from the two points would count the last pixel too and give 321 by 241.
  m_preview->SetArea(
      QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
}

// The steps depend on each other: the path first, then the bitmaps, then the layout that needs
// both. The size message follows once the client has its new size.
void CMainDialog::ReloadSkin() {
  ChooseSkin();
  LoadSkinBitmaps();
  ApplySkinLayout();
  PostWindowMessage(this, WM_SIZE);
  // ChooseSkin checks no menu entry, so the selection is read again here; with none selected the
  // check marks stay as they are.
  if (const int chosen = ReadSelectedSkin(m_settings.ConfigPath()); chosen >= 0)
    m_actSkins[chosen]->setChecked(true);
}
