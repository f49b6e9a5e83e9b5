/*
 * Builds a temporary skin folder and makes it current through state the program shares: the search
 * folder list and the current skin record. Files written by the put methods land in that folder,
 * so they must be in place before a skin is loaded. The free functions make the pictures and turn
 * widgets or pictures into comparable data.
 */
#include "support/skin_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QWidget>

#include "skin/skin_state.h"

// The old folder list is copied before the body replaces it, so the destructor can put it back.
// The folder is made here because QFile does not create missing directories.
SkinFixture::SkinFixture(const QString& name) : m_name(name), m_savedFolders(SkinSearchFolders()) {
  QDir(m_root.path()).mkpath(QStringLiteral("skin/") + name);
  SkinSearchFolders() = {m_root.filePath(QStringLiteral("skin/")).toStdString()};
  CurrentSkin().name = name;
  CurrentSkin().transparent = 0;
}

SkinFixture::~SkinFixture() { SkinSearchFolders() = m_savedFolders; }

QString SkinFixture::SkinPath(const QString& file) const {
  return m_root.filePath(QStringLiteral("skin/") + m_name + QLatin1Char('/') + file);
}

void SkinFixture::Put(const QString& file, const QImage& picture) const {
  picture.save(SkinPath(file), "BMP");
}

void SkinFixture::PutBytes(const QString& file, const QByteArray& bytes) const {
  QFile out(SkinPath(file));
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(bytes);
}

void SkinFixture::PutText(const QString& file, const char* text) const {
  PutBytes(file, QByteArray(text));
}

QImage Solid(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QImage Indexed(int width, int height, int index) {
  QImage image(width, height, QImage::Format_Indexed8);
  QList<QRgb> table(256, qRgb(0, 0, 0));
  table[1] = qRgb(255, 255, 255);
  image.setColorTable(table);
  image.fill(static_cast<uint>(index));
  return image;
}

QByteArray BmpBytes(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "BMP");
  return bytes;
}

QImage Rendered(QWidget& widget) {
  // One fixed format lets grabs compare equal to pictures from Solid.
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
