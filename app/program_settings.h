// The program's settings as every part of the window shares them: the
// config.ini it reads and writes, and the folder converted files go to.
// Handed to each part that needs them, so a test may run several windows
// over settings of their own.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class ProgramSettings {
 public:
  // Reads the output folder config.ini keeps.
  explicit ProgramSettings(std::string configPath);

  const std::string& ConfigPath() const { return m_configPath; }

  // Where QRF files are written; ends in exactly one '/', or empty for the
  // current folder.
  const QString& OutputFolder() const { return m_outputFolder; }
  // The folder files go to, with the current folder named where none was
  // chosen.
  QString OutputFolderPath() const;
  // Kept in config.ini at once, so every way out of the program keeps it.
  void SetOutputFolder(const QString& folder);

  // config.ini's "Silent Sound" as it is now: every job reads it.
  bool SilentSound() const;
  void SetSilentSound(bool on);
  // config.ini's "Auto Crop" as it is now: every job and preview reads it.
  bool AutoCrop() const;
  void SetAutoCrop(bool on);
  // Whether a source NewTranscoder opened with this result can be previewed
  // and converted, by "Silent Sound" as it is now.
  bool SourceUsable(std::int32_t opened) const;
  // config.ini's "Level Loudness", likewise read by every job.
  bool LevelLoudness() const;
  void SetLevelLoudness(bool on);

 private:
  void WriteSwitch(std::string_view key, bool on);

  std::string m_configPath;
  QString m_outputFolder;
};
