/*
 * Keeps the output folder in memory and in config.ini, but holds no copy of the switches: each
 * getter asks ReadTranscodingOptions again. The folder is read once, in the constructor, so a
 * later edit of the file by other means does not reach OutputFolder. Setters write through at
 * once, so no separate save step exists.
 */
#include "program_settings.h"

#include <QDir>

#include "destination_name.h"
#include "options/job_params.h"
#include "options/transcoding_options.h"
#include "platform/profile.h"

namespace {

constexpr const char* kFolderSection = "Saved Directory";
constexpr const char* kFolderKey = "Dir";
constexpr std::size_t kFolderBufferLength = 300;

}  // namespace

// m_configPath is declared before m_outputFolder and so is set first; the read must use the
// member, as the parameter has been moved from by then.
ProgramSettings::ProgramSettings(std::string configPath)
    : m_configPath(std::move(configPath)),
      m_outputFolder(QString::fromStdString(platform::ReadProfileString(
          m_configPath, kFolderSection, kFolderKey, "", kFolderBufferLength))) {}

// The fallback is worked out at each call and not stored, so it follows a change of the current
// directory.
QString ProgramSettings::OutputFolderPath() const {
  return m_outputFolder.isEmpty() ? NormaliseOutputFolder(QDir::currentPath()) : m_outputFolder;
}

void ProgramSettings::SetOutputFolder(const QString& folder) {
  // Normalised before it is written, so the file and memory hold the same text.
  m_outputFolder = NormaliseOutputFolder(folder);
  platform::WriteProfileString(m_configPath, kFolderSection, kFolderKey,
                               m_outputFolder.toStdString());
}

bool ProgramSettings::SilentSound() const {
  return options::ReadTranscodingOptions(m_configPath).silentSound;
}

void ProgramSettings::SetSilentSound(bool on) { WriteSwitch(options::kSilentSoundKey, on); }

bool ProgramSettings::LevelLoudness() const {
  return options::ReadTranscodingOptions(m_configPath).levelLoudness;
}

void ProgramSettings::SetLevelLoudness(bool on) { WriteSwitch(options::kLevelLoudnessKey, on); }

void ProgramSettings::WriteSwitch(std::string_view key, bool on) {
  platform::WriteProfileString(m_configPath, options::kSection, key, on ? "1" : "0");
}

bool ProgramSettings::AutoCrop() const {
  return options::ReadTranscodingOptions(m_configPath).autoCrop;
}

void ProgramSettings::SetAutoCrop(bool on) {
  platform::WriteProfileString(m_configPath, options::kSection, options::kAutoCropKey,
                               on ? "1" : "0");
}

bool ProgramSettings::SourceUsable(std::int32_t opened) const {
  return options::SourceUsable(opened, SilentSound());
}
