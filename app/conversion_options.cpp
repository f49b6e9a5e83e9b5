// The option controls: filled from config.ini, locked and unlocked by the
// chosen profile, and read into a job's parameter block.
#include "conversion_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "options/job_params.h"
#include "options/transcoding_options.h"
#include "program_settings.h"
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

// Reads the number off the label itself, so item texts must keep it in front.
int LeadingNumberOf(const CSkinComboBox* combo) {
  return options::LeadingNumber(combo->currentText().toStdString());
}

}  // namespace

// Fills each list before selecting in it, since SelectItem checks an index against the items
// present. The defaults come first, RestoreChoices runs over them, and the signals are connected
// last.
ConversionOptions::ConversionOptions(const ProgramSettings& settings,
                                     const OptionControls& controls, QObject* parent)
    : QObject(parent), m_settings(settings), m_controls(controls) {
  const OptionControls& c = m_controls;
  // The rate controls start locked; only the editable profile frees them.
  for (QWidget* control : std::initializer_list<QWidget*>{c.sampleRate, c.mono, c.stereo,
                                                          c.graphicRate, c.frameRate}) {
    // ApplyOptions takes a locked sampleRate as the sign that the editable profile is not loaded
    // yet, so this lock also matters to its first run.
    control->setEnabled(false);
  }
  const options::TranscodingOptions o = options::ReadTranscodingOptions(m_settings.ConfigPath());
  FillCombo(c.size, o.resolutions);
  SelectItem(c.size, o.defaultResolution);
  FillCombo(c.quality, o.profiles);
  m_customProfile = o.customProfile;
  FillCombo(c.sampleRate, options::kSampleRateItems);
  SelectItem(c.sampleRate, options::kDefaultSampleRateItem);
  FillCombo(c.graphicRate, o.graphicRates);
  FillCombo(c.frameRate, o.frameRates);
  SelectItem(c.graphicRate, -1);
  SelectItem(c.frameRate, -1);
  FillCombo(c.rotate, options::kRotationItems);
  SelectItem(c.rotate, 0);
  c.fullImage->SetCheck(1);
  c.mono->SetCheck(1);
  c.fullScreen->SetCheck(0);
  c.stereo->SetCheck(0);
  if (o.disableResolution) c.size->setEnabled(false);
  if (o.disablePredefine) c.quality->setEnabled(false);
  if (o.disableRotation) c.rotate->setEnabled(false);
  if (o.disableImageOption) {
    c.fullImage->setEnabled(false);
    c.fullScreen->setEnabled(false);
  }
  SelectItem(c.quality, o.defaultProfile);
  RestoreChoices();
  ConnectControls();
}

// QComboBox sends activated for the user's choice in a list, not for setCurrentIndex, so the
// selections made by ApplyOptions and ShowEstimate do not call these handlers again.
void ConversionOptions::ConnectControls() {
  const auto& c = m_controls;
  // Each handler saves what it changed last, so the saved choices are the
  // ones shown.
  for (CSkinComboBox* combo : {c.size, c.quality, c.sampleRate, c.graphicRate}) {
    connect(combo, &QComboBox::activated, this, [this] {
      ApplyOptions();
      SaveChoices();
    });
  }
  // The size estimate takes no frame rate, so only the played rates are worked out again.
  connect(c.frameRate, &QComboBox::activated, this, [this] {
    ShowPlayRate();
    SaveChoices();
  });
  connect(c.rotate, &QComboBox::activated, this, [this] {
    emit PictureChanged();
    SaveChoices();
  });
  // Each button is listed once as the one clicked and once as the partner, so a click on either
  // leaves that one checked and the other clear.
  const std::pair<CSkinToggleButton*, CSkinToggleButton*> pairs[] = {
      {c.fullImage, c.fullScreen},
      {c.fullScreen, c.fullImage},
      {c.mono, c.stereo},
      {c.stereo, c.mono},
  };
  for (const auto& [chosen, partner] : pairs) {
    const bool fit = chosen == c.fullImage || chosen == c.fullScreen;
    // The pointers are copied under their own names because pairs is gone when a click arrives,
    // and C++17 cannot capture structured bindings directly.
    connect(chosen, &QAbstractButton::clicked, this,
            [this, chosen = chosen, partner = partner, fit] {
              CheckPair(chosen, partner);
              ShowEstimate();
              if (fit) emit PictureChanged();
              SaveChoices();
            });
  }
}

void ConversionOptions::CheckPair(CSkinToggleButton* chosen, CSkinToggleButton* partner) {
  chosen->SetCheck(1);
  partner->SetCheck(0);
}

// Loads the profile's rates where needed, then refreshes what depends on them. The lock is set
// near the end because the load test reads it: going from a fixed profile to the editable one
// finds sampleRate locked and loads, while a later size or rate change finds it free and keeps the
// user's rates.
void ConversionOptions::ApplyOptions() {
  const OptionControls& c = m_controls;
  const int profile = c.quality->currentIndex();
  const bool custom = profile == m_customProfile;
  // The editable profile is loaded once, on the change that selects it;
  // until then its rate controls are still locked.
  const bool load = !custom || !c.sampleRate->isEnabled();
  if (load) {
    // The size is part of the lookup, so a fixed profile is read again when only the size changes.
    const options::ProfileSettings p =
        options::ReadProfile(m_settings.ConfigPath(), profile, c.size->currentIndex());
    SelectItem(c.graphicRate, p.graphicRateItem);
    SelectItem(c.sampleRate, options::SampleRateItem(p.sampleRate));
    SelectItem(c.frameRate, p.frameRateItem);
    CheckPair(p.channels == 2 ? c.stereo : c.mono, p.channels == 2 ? c.mono : c.stereo);
    // Runs after the selections above, which would otherwise overwrite the restored rates.
    if (custom) RestoreCustomRates();
  }

  ShowEstimate();
  ShowPlayRate();
  for (QWidget* control : std::initializer_list<QWidget*>{c.sampleRate, c.stereo, c.mono,
                                                          c.graphicRate, c.frameRate}) {
    control->setEnabled(custom);
  }
  emit PictureChanged();
}

// Rebuilds the whole list from the plain names, so an old estimate is not carried into a new one.
// With 350 MB an hour, a selected profile named High reads H(350MB/Hr).
void ConversionOptions::ShowEstimate() {
  const OptionControls& c = m_controls;
  const TranscodeParams estimate = JobParams(QueueItem{});
  const std::int64_t megabytes = options::EstimateMegabytesPerHour(
      estimate.sampleRate, estimate.channels, estimate.graphicRate);
  // Taken before clear(), which drops the selection; the last line puts it back.
  const int profile = c.quality->currentIndex();
  const std::vector<std::string> names = options::ReadProfileNames(m_settings.ConfigPath());
  c.quality->clear();
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    const QString name = QString::fromStdString(names[static_cast<std::size_t>(i)]);
    c.quality->addItem(i == profile ? QStringLiteral("%1(%2MB/Hr)").arg(name.left(1)).arg(megabytes)
                                    : name);
  }
  SelectItem(c.quality, profile);
}

// Works out each list entry from one block, changing only its frame rate; the size and the other
// options stay as now chosen. The tooltip is written first, while the block still holds the
// selected rate.
void ConversionOptions::ShowPlayRate() {
  const OptionControls& c = m_controls;
  TranscodeParams block = JobParams(QueueItem{});
  c.frameRate->setToolTip(QString::fromStdString(options::PlayRateNote(block)));
  // Each rate says what a file of the chosen size plays instead, where it
  // differs; the label beside the list is a skin bitmap.
  const std::vector<std::string> rates =
      options::ReadTranscodingOptions(m_settings.ConfigPath()).frameRates;
  // The shorter of the two bounds the loop, in case the list and the rates just read differ in
  // length.
  for (int i = 0; i < std::min(c.frameRate->count(), static_cast<int>(rates.size())); ++i) {
    const std::string& item = rates[static_cast<std::size_t>(i)];
    block.frameRate = options::LeadingNumber(item);
    const int plays = options::FilePlayRate(block);
    QString text = QString::fromStdString(item);
    if (block.frameRate >= 1 && plays != block.frameRate) {
      // "15→14 Frame/Sec": short enough for the skins' narrow list.
      qsizetype digits = 0;
      while (digits < text.size() && text[digits].isDigit()) ++digits;
      // The chosen rate stays in front of the arrow because SelectedFrameRate reads the leading
      // number back from this text.
      text.insert(digits, QStringLiteral("→%1").arg(plays));
    }
    c.frameRate->setItemText(i, text);
  }
}

int ConversionOptions::SelectedFrameRate() const { return LeadingNumberOf(m_controls.frameRate); }

int ConversionOptions::SelectedGraphicRate() const {
  return LeadingNumberOf(m_controls.graphicRate);
}

int ConversionOptions::ComboRotation() const {
  const int item = m_controls.rotate->currentIndex();
  // Items 1 to 3 pass through as they are; item 0 and no selection (-1) both give 0.
  return item >= 1 && item <= 3 ? item : 0;
}

// Reads the controls afresh on each call, so a block is a snapshot that later changes to them do
// not reach.
TranscodeParams ConversionOptions::JobParams(const QueueItem& item) const {
  const OptionControls& c = m_controls;
  options::JobChoices choices;
  // A row not opened yet may have no range; the default start and end then go in, and the queue
  // sets the job's end once it knows the duration.
  const ItemRange range = item.range.value_or(ItemRange{});
  choices.size = options::ParseSize(c.size->currentText().toStdString());
  choices.fitWhole = c.fullImage->GetCheck() == 1;
  choices.rates = {options::SampleRateOfItem(c.sampleRate->currentIndex()),
                   c.stereo->GetCheck() == 1 ? 2 : 1, SelectedFrameRate(), SelectedGraphicRate()};
  choices.rotation = ComboRotation();
  choices.startTenths = range.start;
  choices.endTenths = range.end;
  choices.audioTrack = item.audioTrack;
  return options::BuildTranscodeParams(choices,
                                       options::ReadTranscodingOptions(m_settings.ConfigPath()));
}
