// The option controls: filled from config.ini, locked and unlocked by the
// chosen profile, and read into a job's parameter block.
#include <algorithm>
#include <string>
#include <vector>

#include "main_dialog.h"
#include "options/job_params.h"
#include "options/transcoding_options.h"
#include "program_globals.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_toggle_button.h"

namespace {

void FillCombo(CSkinComboBox* combo, const std::vector<std::string>& items) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
}

template <std::size_t N>
void FillCombo(CSkinComboBox* combo, const std::array<std::string_view, N>& items) {
  combo->clear();
  for (std::string_view item : items) {
    combo->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
  }
}

// An index outside the list leaves the combo without a selection.
void SelectItem(CSkinComboBox* combo, int index) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int LeadingNumberOf(const CSkinComboBox* combo) {
  return options::LeadingNumber(combo->currentText().toStdString());
}

}  // namespace

void CMainDialog::InitOptionControls() {
  const options::TranscodingOptions o = options::ReadTranscodingOptions(g_strConfigPath);
  FillCombo(m_cmbSize, o.resolutions);
  SelectItem(m_cmbSize, o.defaultResolution);
  FillCombo(m_cmbQuality, o.profiles);
  m_nCustomProfile = o.customProfile;
  FillCombo(m_cmbSampleRate, options::kSampleRateItems);
  SelectItem(m_cmbSampleRate, options::kDefaultSampleRateItem);
  FillCombo(m_cmbGraphicRate, o.graphicRates);
  FillCombo(m_cmbFrameRate, o.frameRates);
  SelectItem(m_cmbGraphicRate, -1);
  SelectItem(m_cmbFrameRate, -1);
  FillCombo(m_cmbRotate, options::kRotationItems);
  SelectItem(m_cmbRotate, 0);
  m_btnFullImage->SetCheck(1);
  m_btnAudioMono->SetCheck(1);
  m_btnFullScreen->SetCheck(0);
  m_btnAudioStereo->SetCheck(0);
  if (o.disableResolution) m_cmbSize->setEnabled(false);
  if (o.disablePredefine) m_cmbQuality->setEnabled(false);
  if (o.disableRotation) m_cmbRotate->setEnabled(false);
  if (o.disableImageOption) {
    m_btnFullImage->setEnabled(false);
    m_btnFullScreen->setEnabled(false);
  }
  SelectItem(m_cmbQuality, o.defaultProfile);
  RestoreChoices();
}

void CMainDialog::ApplyOptions() {
  const int profile = m_cmbQuality->currentIndex();
  const bool custom = profile == m_nCustomProfile;
  // The editable profile is loaded once, on the change that selects it;
  // until then its rate controls are still locked.
  const bool load = !custom || !m_cmbSampleRate->isEnabled();
  if (load) {
    const options::ProfileSettings p =
        options::ReadProfile(g_strConfigPath, profile, m_cmbSize->currentIndex());
    SelectItem(m_cmbGraphicRate, p.graphicRateItem);
    SelectItem(m_cmbSampleRate, options::SampleRateItem(p.sampleRate));
    SelectItem(m_cmbFrameRate, p.frameRateItem);
    CheckPair(p.channels == 2 ? m_btnAudioStereo : m_btnAudioMono,
              p.channels == 2 ? m_btnAudioMono : m_btnAudioStereo);
    if (custom) RestoreCustomRates();
  }

  ShowEstimate();
  ShowPlayRate();
  for (QWidget* control : std::initializer_list<QWidget*>{
           m_cmbSampleRate, m_btnAudioStereo, m_btnAudioMono, m_cmbGraphicRate, m_cmbFrameRate}) {
    control->setEnabled(custom);
  }
  RefreshPreview();
}

void CMainDialog::ShowEstimate() {
  TranscodeParams estimate;
  FillTranscodeParams(estimate, QueueItem{});
  const std::int64_t megabytes = options::EstimateMegabytesPerHour(
      estimate.sampleRate, estimate.channels, estimate.graphicRate);
  const int profile = m_cmbQuality->currentIndex();
  const std::vector<std::string> names = options::ReadProfileNames(g_strConfigPath);
  m_cmbQuality->clear();
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    const QString name = QString::fromStdString(names[static_cast<std::size_t>(i)]);
    m_cmbQuality->addItem(
        i == profile ? QStringLiteral("%1(%2MB/Hr)").arg(name.left(1)).arg(megabytes) : name);
  }
  SelectItem(m_cmbQuality, profile);
}

void CMainDialog::ShowPlayRate() {
  TranscodeParams block;
  FillTranscodeParams(block, QueueItem{});
  m_cmbFrameRate->setToolTip(QString::fromStdString(options::PlayRateNote(block)));
  // Each rate says what a file of the chosen size plays instead, where it
  // differs; the label beside the list is a skin bitmap.
  const std::vector<std::string> rates =
      options::ReadTranscodingOptions(g_strConfigPath).frameRates;
  for (int i = 0; i < std::min(m_cmbFrameRate->count(), static_cast<int>(rates.size())); ++i) {
    const std::string& item = rates[static_cast<std::size_t>(i)];
    block.frameRate = options::LeadingNumber(item);
    const int plays = options::FilePlayRate(block);
    QString text = QString::fromStdString(item);
    if (block.frameRate >= 1 && plays != block.frameRate) {
      // "15→14 Frame/Sec": short enough for the skins' narrow list.
      qsizetype digits = 0;
      while (digits < text.size() && text[digits].isDigit()) ++digits;
      text.insert(digits, QStringLiteral("→%1").arg(plays));
    }
    m_cmbFrameRate->setItemText(i, text);
  }
}

int CMainDialog::SelectedFrameRate() const { return LeadingNumberOf(m_cmbFrameRate); }

int CMainDialog::SelectedGraphicRate() const { return LeadingNumberOf(m_cmbGraphicRate); }

int CMainDialog::ComboRotation() const {
  const int item = m_cmbRotate->currentIndex();
  return item >= 1 && item <= 3 ? item : 0;
}

void CMainDialog::FillTranscodeParams(TranscodeParams& block, const QueueItem& item) const {
  options::JobChoices choices;
  const ItemRange range = item.range.value_or(ItemRange{});
  choices.size = options::ParseSize(m_cmbSize->currentText().toStdString());
  choices.fitWhole = m_btnFullImage->GetCheck() == 1;
  choices.rates = {options::SampleRateOfItem(m_cmbSampleRate->currentIndex()),
                   m_btnAudioStereo->GetCheck() == 1 ? 2 : 1, SelectedFrameRate(),
                   SelectedGraphicRate()};
  choices.rotation = ComboRotation();
  choices.startTenths = range.start;
  choices.endTenths = range.end;
  block = options::BuildTranscodeParams(choices, options::ReadTranscodingOptions(g_strConfigPath));
  block.hostWindow = m_hostWindow;
}
