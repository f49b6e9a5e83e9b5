// The chosen skin, shared by the main window and every skinned control.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "skin/skin_image.h"

struct Skin {
  // The skin's name, which is also its folder's name.
  QString name;
  // Its skin.ini.
  std::string iniPath;
  // Skinned drawing leaves out this colour; black when the skin has no
  // "transparent.bmp".
  ColourRef transparent = 0;
  // True: standard title bar and menu bar; false: the window is cut to the
  // skin's outline.
  bool showMenuBar = false;
  // The main window's background, which labels copy behind themselves.
  const CSkinImage* background = nullptr;

  // The skin's folder, ending in '/' (see SkinFolder).
  std::string Folder() const;
};

// The program's one skin.
Skin& CurrentSkin();

// Folders that hold skin folders, each ending in '/': the program's own
// "skin/" first, then the installed data folder's.
std::vector<std::string>& SkinSearchFolders();

// The named skin's folder, ending in '/': in the first search folder that
// has it, else where the first search folder would have it.
std::string SkinFolder(const QString& name);
