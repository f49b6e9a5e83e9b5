/*
 * Holds the current skin and finds skin folders on disk. CurrentSkin and SkinSearchFolders return
 * references to statics built on first use, so changes made through them are seen by later
 * callers.
 */
#include "skin/skin_state.h"

#include <filesystem>
#include <system_error>

#include "platform/folders.h"

Skin& CurrentSkin() {
  static Skin skin;
  return skin;
}

std::string Skin::Folder() const { return SkinFolder(name); }

std::vector<std::string>& SkinSearchFolders() {
  static std::vector<std::string> folders = [] {
    const std::filesystem::path program = platform::ProgramFolder();
    // Entries end in a slash because SkinFolder appends the skin's name directly.
    return std::vector<std::string>{
        (program / "skin/").string(),
        (program / "../share/qrf_transcode/skin/").lexically_normal().string()};
  }();
  return folders;
}

std::string SkinFolder(const QString& name) {
  const std::vector<std::string>& folders = SkinSearchFolders();
  if (folders.empty()) return {};
  const std::string folderName = name.toStdString() + "/";
  for (const std::string& folder : folders) {
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing, and the search moves
    // on. If no folder matches, the first one is used even though the skin isn't there.
    if (std::filesystem::is_directory(folder + folderName, error)) return folder + folderName;
  }
  return folders.front() + folderName;
}
