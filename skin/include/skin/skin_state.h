// The chosen skin, shared by the main window and every skinned control.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "skin/skin_image.h"

// The chosen skin's name, which is also its folder's name.
extern QString g_strSkinName;
// The chosen skin's skin.ini.
extern std::string g_strSkinIniPath;
// Skinned drawing leaves out this colour; black when the skin has no
// "transparent.bmp".
extern ColourRef g_crSkinTransparent;
// True: standard title bar and menu bar; false: the window is cut to the
// skin's outline.
extern bool g_bShowMenuBar;
// The main window's background, which labels copy behind themselves.
extern const CSkinImage* g_pBackgroundImage;

// Folders that hold skin folders, each ending in '/': the program's own
// "skin/" first, then the installed data folder's.
std::vector<std::string>& SkinSearchFolders();

// The named skin's folder, ending in '/': in the first search folder that
// has it, else where the first search folder would have it.
std::string SkinFolder(const QString& name);
