// The window's choices that come back at the next start: the output folder,
// the size, the quality profile with the editable profile's rates, the
// rotation and the fit. Each is written to config.ini as it changes, so
// every way out of the program keeps it. The window's place is written
// with the other settings.
#include <QGuiApplication>
#include <QScreen>
#include <climits>
#include <string>

#include "main_dialog.h"
#include "platform/profile.h"
#include "program_globals.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_toggle_button.h"

namespace {

constexpr const char* kChoices = "Last Choices";
constexpr std::size_t kSettingBufferLength = 300;

// -1 when nothing was chosen yet.
int ReadChoice(const char* key) {
  return platform::ReadProfileInt(g_strConfigPath, kChoices, key, -1);
}

void WriteChoice(const char* key, int value) {
  platform::WriteProfileString(g_strConfigPath, kChoices, key, std::to_string(value));
}

// An item the combo no longer holds (config.ini's lists changed) is no
// choice.
void RestoreItem(CSkinComboBox* combo, const char* key) {
  const int item = ReadChoice(key);
  if (item >= 0 && item < combo->count()) combo->setCurrentIndex(item);
}

}  // namespace

void CMainDialog::RestoreOutputFolder() {
  g_strOutputFolder = QString::fromStdString(platform::ReadProfileString(
      g_strConfigPath, "Saved Directory", "Dir", "", kSettingBufferLength));
  ShowOutputFolder();
}

void CMainDialog::SaveOutputFolder() {
  platform::WriteProfileString(g_strConfigPath, "Saved Directory", "Dir",
                               g_strOutputFolder.toStdString());
}

void CMainDialog::ShowAtLastPlace() {
  show();
  const int left = platform::ReadProfileInt(g_strConfigPath, kChoices, "Window Left", INT_MIN);
  const int top = platform::ReadProfileInt(g_strConfigPath, kChoices, "Window Top", INT_MIN);
  // A place on no screen any more (a monitor gone) is left to the window
  // manager.
  if (left == INT_MIN || top == INT_MIN || QGuiApplication::screenAt({left, top}) == nullptr)
    return;
  move(left, top);
}

void CMainDialog::SavePlace() {
  WriteChoice("Window Left", pos().x());
  WriteChoice("Window Top", pos().y());
}

void CMainDialog::RestoreChoices() {
  // A control that config.ini locks keeps its default.
  for (const auto& [combo, key] : {std::pair{m_cmbSize, "Size"}, std::pair{m_cmbQuality, "Quality"},
                                   std::pair{m_cmbRotate, "Rotation"}}) {
    if (combo->isEnabled()) RestoreItem(combo, key);
  }
  if (const int whole = ReadChoice("Fit Whole"); m_btnFullImage->isEnabled() && whole >= 0) {
    CheckPair(whole == 1 ? m_btnFullImage : m_btnFullScreen,
              whole == 1 ? m_btnFullScreen : m_btnFullImage);
  }
  ApplyOptions();
}

void CMainDialog::RestoreCustomRates() {
  RestoreItem(m_cmbSampleRate, "Sample Rate");
  RestoreItem(m_cmbGraphicRate, "Graphic Rate");
  RestoreItem(m_cmbFrameRate, "Frame Rate");
  if (const int channels = ReadChoice("Channels"); channels == 1 || channels == 2) {
    CheckPair(channels == 2 ? m_btnAudioStereo : m_btnAudioMono,
              channels == 2 ? m_btnAudioMono : m_btnAudioStereo);
  }
}

void CMainDialog::SaveChoices() {
  WriteChoice("Size", m_cmbSize->currentIndex());
  WriteChoice("Quality", m_cmbQuality->currentIndex());
  WriteChoice("Rotation", m_cmbRotate->currentIndex());
  WriteChoice("Fit Whole", m_btnFullImage->GetCheck() == 1 ? 1 : 0);
  // The other profiles' rates are config.ini's own.
  if (m_cmbQuality->currentIndex() != m_nCustomProfile) return;
  WriteChoice("Sample Rate", m_cmbSampleRate->currentIndex());
  WriteChoice("Graphic Rate", m_cmbGraphicRate->currentIndex());
  WriteChoice("Frame Rate", m_cmbFrameRate->currentIndex());
  WriteChoice("Channels", m_btnAudioStereo->GetCheck() == 1 ? 2 : 1);
}
