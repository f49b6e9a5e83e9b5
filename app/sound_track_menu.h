// The file list menu's "Sound track": the sound tracks of the row under the
// pointer, as read when its file was added, the one its job converts
// checked. Choosing one keeps it in the row's item.
#pragma once

class QMenu;
class QueueItems;

// Adds the submenu to `menu` and returns it; disabled when `row` (-1: none)
// has no other track to choose.
QMenu* AddSoundTrackMenu(QMenu* menu, QueueItems& items, int row);
