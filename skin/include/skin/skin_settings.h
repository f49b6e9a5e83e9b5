// The skin's settings: the skin choice in config.ini ("Skin Define",
// "Skin Check") and a skin's own skin.ini (positions, menu-bar state).
#pragma once

#include <QPoint>
#include <array>
#include <optional>
#include <string>

inline constexpr int kSkinCount = 3;

// "Skin Define"/"Skin1".."Skin3": the first defaults to "Default", the
// others to empty (no such skin).
std::array<std::string, kSkinCount> ReadSkinNames(const std::string& configPath);

// Index of the first skin whose "Skin Check" key is "Selected" (any case;
// Skin1 defaults to it), or -1. Later keys are not read after a match.
int ReadSelectedSkin(const std::string& configPath);

// Marks the skin at index as the only selected one.
void WriteSelectedSkin(const std::string& configPath, int index);

// "FreeEdge"/"Support" = "YES" always hides the menu bar; otherwise
// "MenuBar"/"Hide" = "TRUE" (the default) hides it.
bool ReadShowMenuBar(const std::string& skinIniPath);
// Writes "Hide" only where it says otherwise, so a skin whose choice did
// not change is never rewritten. False when a change could not be
// written, as in a skin folder installed read-only.
bool SaveShowMenuBar(const std::string& skinIniPath, bool show);

// Two integers as "%d, %d" reads them: the blank matches any number of
// blanks, including none.
std::optional<QPoint> ParsePosition(const std::string& text);

// The "position" key of a control's section; nothing when it is missing
// or does not give two integers.
std::optional<QPoint> ReadPosition(const std::string& skinIniPath, const char* section);
