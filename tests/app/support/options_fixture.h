// The options part alone, over a config.ini of the test's own: its
// controls named as the window names them, and no window.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "conversion_options.h"
#include "program_settings.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_toggle_button.h"

class OptionsFixture {
 public:
  explicit OptionsFixture(const char* config);
  OptionsFixture();

  // As the next start of the program makes them: new controls, and the
  // choices config.ini kept.
  void Restart();

  CSkinComboBox* Combo(const char* name) const;
  CSkinToggleButton* Toggle(const char* name) const;
  TranscodeParams JobParams(const QueueItem& item = {}) const { return options->JobParams(item); }

  QTemporaryDir folder;
  std::unique_ptr<ProgramSettings> settings;
  std::unique_ptr<QWidget> controls;
  std::unique_ptr<ConversionOptions> options;
  // How many times the next job's picture was said to change.
  int pictureChanges = 0;
};
