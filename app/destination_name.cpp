/*
 * Builds destination paths through the options code and ends a folder's path with one slash.
 */
#include "destination_name.h"

#include "options/job_params.h"

QString DestinationFor(const QString& outputFolder, const QString& source) {
  return QString::fromStdString(
      options::DestinationFor(source.toStdString(), outputFolder.toStdString()));
}

QString NormaliseOutputFolder(QString folder) {
  // Empty stays empty; otherwise it would become the root.
  if (folder.isEmpty()) return folder;
  while (folder.endsWith(u'/')) folder.chop(1);
  return folder + u'/';
}
