/*
 * Builds a submenu with one checkable action per sound track and writes a choice back into the
 * queue. The actions outlive the call, so they capture the item's id, and `items` by reference,
 * which must outlive the menu.
 */
#include "sound_track_menu.h"

#include <QActionGroup>
#include <QMenu>

#include "queue_items.h"

QMenu* AddSoundTrackMenu(QMenu* menu, QueueItems& items, int row) {
  QMenu* tracks = menu->addMenu(QStringLiteral("Sound trac&k"));
  if (row < 0 || row >= items.Count()) {
    tracks->setEnabled(false);
    return tracks;
  }
  const QueueItem& item = items.At(row);
  auto* group = new QActionGroup(tracks);
  for (const qrf::SoundTrack& track : item.soundTracks) {
    QAction* action = tracks->addAction(QString::fromStdString(qrf::TrackLabel(track)));
    action->setCheckable(true);
    action->setActionGroup(group);
    // While audioTrack is 0 the track marked as default is checked, otherwise the one with that
    // number.
    action->setChecked(item.audioTrack == 0 ? track.isDefault : item.audioTrack == track.number);
    // The row may move before the menu closes; its item keeps its id.
    QObject::connect(
        action, &QAction::triggered, tracks, [&items, id = item.id, number = track.number] {
          if (const int at = items.RowOf(id); at >= 0) {
            items.Update(at, [number](QueueItem& chosen) { chosen.audioTrack = number; });
          }
        });
  }
  tracks->setEnabled(item.soundTracks.size() > 1);
  return tracks;
}
