// Menu command ids and the program's own window messages. The numbers
// are those the window's routing has always used.
#pragma once

#include <cstdint>

namespace ids {

// Menu commands.
inline constexpr int kListAdd = 32772;
inline constexpr int kListSelect = 32774;
inline constexpr int kListSelectAll = 32775;
inline constexpr int kListDelete = 32776;
inline constexpr int kListDeleteAll = 32777;
inline constexpr int kListDeselect = 32778;
inline constexpr int kListDeselectAll = 32779;
inline constexpr int kFileAdd = 32787;
inline constexpr int kSaveDirectory = 32788;
inline constexpr int kCheckAll = 32789;
inline constexpr int kUncheckAll = 32790;
inline constexpr int kSkin1 = 32793;
inline constexpr int kSkin2 = 32794;
inline constexpr int kSkin3 = 32795;
inline constexpr int kDeleteAll = 32796;
inline constexpr int kConvert = 32797;
inline constexpr int kStop = 32798;
inline constexpr int kAboutBox = 32801;
inline constexpr int kOpenOutputFolder = 32802;
inline constexpr int kSilentSound = 32803;
inline constexpr int kOpenQrfFile = 32804;
inline constexpr int kDeleteSelected = 32805;
inline constexpr int kAddFolder = 32806;
inline constexpr int kAutoCrop = 32807;
inline constexpr int kLevelLoudness = 32808;
inline constexpr int kExit = 57665;

}  // namespace ids

// Messages the window posts to itself or receives from its list control.
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_SKIN_CHANGED = 1125;
inline constexpr std::uint32_t WM_CONVERT_NEXT = 1126;
