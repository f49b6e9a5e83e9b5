/*
 * Builds the conversion options over combo boxes and toggles made just for them, with no main
 * window. The settings come from a config.ini in a temporary folder and outlive a restart.
 */
#include "support/options_fixture.h"

#include "support/dialog_fixture.h"

OptionsFixture::OptionsFixture() : OptionsFixture(kTestConfig) {}

OptionsFixture::OptionsFixture(const char* config) {
  const QString path = folder.filePath(QStringLiteral("config.ini"));
  WriteFile(path, config);
  settings = std::make_unique<ProgramSettings>(path.toStdString());
  Restart();
}

// The old options go before the widgets they point to. The settings object stays, so the new
// options start from what the old ones left in it. The signal is connected after construction, so
// changes made while starting up aren't counted, and pictureChanges carries on from its earlier
// value.
void OptionsFixture::Restart() {
  options.reset();
  controls = std::make_unique<QWidget>();
  QWidget* parent = controls.get();
  const auto combo = [parent](const char* name) {
    auto* c = new CSkinComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  const auto toggle = [parent](const char* name) {
    auto* t = new CSkinToggleButton(QString::fromLatin1(name), parent);
    t->setObjectName(QString::fromLatin1(name));
    return t;
  };
  options = std::make_unique<ConversionOptions>(
      *settings,
      OptionControls{combo("m_cmbSize"), combo("m_cmbQuality"), combo("m_cmbSampleRate"),
                     combo("m_cmbGraphicRate"), combo("m_cmbFrameRate"), combo("m_cmbRotate"),
                     toggle("m_btnFullImage"), toggle("m_btnFullScreen"), toggle("m_btnAudioMono"),
                     toggle("m_btnAudioStereo")});
  QObject::connect(options.get(), &ConversionOptions::PictureChanged, [this] { ++pictureChanges; });
}

// The names are those given in Restart; another name gives null.
CSkinComboBox* OptionsFixture::Combo(const char* name) const {
  return controls->findChild<CSkinComboBox*>(QString::fromLatin1(name));
}

CSkinToggleButton* OptionsFixture::Toggle(const char* name) const {
  return controls->findChild<CSkinToggleButton*>(QString::fromLatin1(name));
}
