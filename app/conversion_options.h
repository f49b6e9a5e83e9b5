// The conversion options: size, quality profile, rates, channels, rotation
// and fit. Filled from config.ini and the choices last made, locked and
// unlocked by the chosen profile, showing the size an hour of output takes,
// and read into each job's parameter block.
#pragma once

#include <QObject>

#include "qrf/qrf.h"
#include "queue_items.h"

class CSkinComboBox;
class CSkinToggleButton;
class ProgramSettings;

// The controls the options drive, as the window made them.
struct OptionControls {
  CSkinComboBox* size;
  CSkinComboBox* quality;
  CSkinComboBox* sampleRate;
  CSkinComboBox* graphicRate;
  CSkinComboBox* frameRate;
  CSkinComboBox* rotate;
  CSkinToggleButton* fullImage;
  CSkinToggleButton* fullScreen;
  CSkinToggleButton* mono;
  CSkinToggleButton* stereo;
};

class ConversionOptions : public QObject {
  Q_OBJECT
 public:
  // Fills the controls and restores the choices last made.
  ConversionOptions(const ProgramSettings& settings, const OptionControls& controls,
                    QObject* parent = nullptr);

  // The options as they stand, with the item's own range; no host window.
  TranscodeParams JobParams(const QueueItem& item) const;

 public slots:
  // A new size or profile: the profile's rates, unless it is the editable
  // one already chosen.
  void ApplyOptions();

 signals:
  // What the next job's picture would look like changed.
  void PictureChanged();

 private:
  void ConnectControls();
  void CheckPair(CSkinToggleButton* chosen, CSkinToggleButton* partner);
  // The selected profile's name carries the size of an hour of output, as
  // the rates and channels now stand.
  void ShowEstimate();
  // The frame rates name the rate the files will play where it is not the
  // chosen one.
  void ShowPlayRate();
  int ComboRotation() const;
  int SelectedFrameRate() const;
  int SelectedGraphicRate() const;

  // Choices kept in config.ini for the next start.
  void RestoreChoices();
  // The editable profile's rates as last chosen.
  void RestoreCustomRates();
  void SaveChoices();

  const ProgramSettings& m_settings;
  OptionControls m_controls;
  // Index in the quality list of the profile the user may edit.
  int m_customProfile = 0;
};
