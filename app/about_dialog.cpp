/*
 * Builds a small fixed-size box with the window icon, a version line and an OK button that closes
 * it as accepted. Everything happens in the constructor, and Qt's parent ownership frees the
 * widgets.
 */
#include "about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "options/version.h"

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About qrf_transcode"));
  auto* icon = new QLabel(this);
  icon->setPixmap(windowIcon().pixmap(32, 32));
  // The box has always shown four parts; the project's version has three.
  auto* text =
      new QLabel(QStringLiteral("QRF Transcoder Version " QRF_TRANSCODE_VERSION ".0"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addSpacing(12);
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // The larger of each dimension wins, so a hint of 300 by 110 gives 352 by 110.
  setFixedSize(sizeHint().expandedTo(QSize(352, 90)));
}
