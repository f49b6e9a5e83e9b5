// Where a source's QRF file goes, and how a chosen folder is written down.
#pragma once

#include <QString>

// outputFolder + the source's name without its last extension + ".QRF".
QString DestinationFor(const QString& outputFolder, const QString& source);

// The folder with exactly one trailing '/'; the root stays "/".
QString NormaliseOutputFolder(QString folder);
