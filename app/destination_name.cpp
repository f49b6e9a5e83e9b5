#include "destination_name.h"

QString DestinationFor(const QString& outputFolder, const QString& source) {
  const QString name = source.mid(source.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString base = dot < 0 ? name : name.left(dot);
  return outputFolder + base + QStringLiteral(".QRF");
}

QString NormaliseOutputFolder(QString folder) {
  if (folder.isEmpty()) return folder;
  while (folder.endsWith(u'/')) folder.chop(1);
  return folder + u'/';
}
