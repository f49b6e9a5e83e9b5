// A main window over a config.ini of the test's own, driven through the
// same posted messages the library sends.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "main_dialog.h"
#include "program_settings.h"
#include "skin/skin_combo_box.h"
#include "skin/skin_list_ctrl.h"
#include "skin/skin_slider_ctrl.h"
#include "skin/skin_toggle_button.h"
#include "support/fake_library.h"

// A config.ini of three fixed profiles and an editable one, with no
// settling time.
extern const char* const kTestConfig;

class DialogFixture {
 public:
  // Drives the stand-in unless another library is given.
  explicit DialogFixture(const char* config = kTestConfig, LibraryCalls* calls = nullptr);
  ~DialogFixture();

  // Rows are given from the top, and land in that order.
  void AddRows(const QStringList& paths);

  // Presses Convert and lets the queue start its first file.
  void Convert();

  // Posts as the library would, then handles everything queued.
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam = 0);
  static void Pump();

  // The control of that member name.
  template <typename T>
  T* Control(const char* name) const {
    return dialog->findChild<T*>(QString::fromLatin1(name));
  }
  CSkinListCtrl& List() const;
  CSkinSliderCtrl* Slider() const;
  CSkinComboBox* Combo(const char* name) const;
  CSkinToggleButton* Toggle(const char* name) const;
  // The menu bar's item of that command id; null when there is none.
  QAction* MenuCommand(int id) const;

  // What the list shows.
  int Rows() const;
  QString Text(int row, int column) const;
  // The file's whole path, as hovering over its name shows it.
  QString Source(int row) const;
  bool Checked(int row) const;
  void Check(int row, bool checked);
  void Select(int row);  // as a click on the row does

  QTemporaryDir folder;
  // Over the test's own config.ini.
  std::unique_ptr<ProgramSettings> settings;
  FakeLibraryCalls library;
  // What the window gave the desktop to announce, as "title: body".
  QStringList notices;
  std::unique_ptr<CMainDialog> dialog;
};

// Writes text as the file's whole content.
void WriteFile(const QString& path, const char* text);
