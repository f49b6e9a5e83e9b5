// A skin folder of the test's own, chosen as the current skin, and small
// pictures to fill it with.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

class SkinFixture {
 public:
  // Searches only this fixture's skins and chooses the one named.
  explicit SkinFixture(const QString& name = QStringLiteral("Test"));
  ~SkinFixture();

  // Saves the picture as a BMP file of the chosen skin (8 bits for
  // indexed pictures, else 24).
  void Put(const QString& file, const QImage& picture) const;
  void PutBytes(const QString& file, const QByteArray& bytes) const;
  void PutText(const QString& file, const char* text) const;
  QString SkinPath(const QString& file) const;
  QString Root() const { return m_root.path(); }

 private:
  QTemporaryDir m_root;
  QString m_name;
  std::vector<std::string> m_savedFolders;
};

QImage Solid(int width, int height, QColor colour);

// An 8-bit picture of one palette index, index 0 black and 1 white, with a
// full table so it is saved with 8 bits per pixel.
QImage Indexed(int width, int height, int index);

// A BMP file's bytes as Qt writes it.
QByteArray BmpBytes(const QImage& picture);

// Grabs what the widget shows.
QImage Rendered(class QWidget& widget);
