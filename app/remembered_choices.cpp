// The options that come back at the next start: the size, the quality
// profile with the editable profile's rates, the rotation and the fit.
// Each is written to config.ini as it changes, so every way out of the
// program keeps it.
#include <string>

#include "conversion_options.h"
#include "platform/profile.h"
#include "program_settings.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_toggle_button.h"

namespace {

constexpr const char* kChoices = "Last Choices";

// -1 when nothing was chosen yet.
int ReadChoice(const ProgramSettings& settings, const char* key) {
  return platform::ReadProfileInt(settings.ConfigPath(), kChoices, key, -1);
}

void WriteChoice(const ProgramSettings& settings, const char* key, int value) {
  platform::WriteProfileString(settings.ConfigPath(), kChoices, key, std::to_string(value));
}

// An item the combo no longer holds (config.ini's lists changed) is no
// choice.
void RestoreItem(const ProgramSettings& settings, CSkinComboBox* combo, const char* key) {
  const int item = ReadChoice(settings, key);
  if (item >= 0 && item < combo->count()) combo->setCurrentIndex(item);
}

}  // namespace

void ConversionOptions::RestoreChoices() {
  const OptionControls& c = m_controls;
  // A control that config.ini locks keeps its default.
  for (const auto& [combo, key] : {std::pair{c.size, "Size"}, std::pair{c.quality, "Quality"},
                                   std::pair{c.rotate, "Rotation"}}) {
    if (combo->isEnabled()) RestoreItem(m_settings, combo, key);
  }
  if (const int whole = ReadChoice(m_settings, "Fit Whole");
      c.fullImage->isEnabled() && whole >= 0) {
    CheckPair(whole == 1 ? c.fullImage : c.fullScreen, whole == 1 ? c.fullScreen : c.fullImage);
  }
  ApplyOptions();
}

void ConversionOptions::RestoreCustomRates() {
  const OptionControls& c = m_controls;
  RestoreItem(m_settings, c.sampleRate, "Sample Rate");
  RestoreItem(m_settings, c.graphicRate, "Graphic Rate");
  RestoreItem(m_settings, c.frameRate, "Frame Rate");
  if (const int channels = ReadChoice(m_settings, "Channels"); channels == 1 || channels == 2) {
    CheckPair(channels == 2 ? c.stereo : c.mono, channels == 2 ? c.mono : c.stereo);
  }
}

void ConversionOptions::SaveChoices() {
  const OptionControls& c = m_controls;
  WriteChoice(m_settings, "Size", c.size->currentIndex());
  WriteChoice(m_settings, "Quality", c.quality->currentIndex());
  WriteChoice(m_settings, "Rotation", c.rotate->currentIndex());
  WriteChoice(m_settings, "Fit Whole", c.fullImage->GetCheck() == 1 ? 1 : 0);
  // The other profiles' rates are config.ini's own.
  if (c.quality->currentIndex() != m_customProfile) return;
  WriteChoice(m_settings, "Sample Rate", c.sampleRate->currentIndex());
  WriteChoice(m_settings, "Graphic Rate", c.graphicRate->currentIndex());
  WriteChoice(m_settings, "Frame Rate", c.frameRate->currentIndex());
  WriteChoice(m_settings, "Channels", c.stereo->GetCheck() == 1 ? 2 : 1);
}
