// Opening converted files in the viewer: from a finished row of the file
// list, or any QRF file chosen from the File menu.
#include <QFileDialog>

#include "main_dialog.h"
#include "qrf_viewer.h"
#include "skin/skin_list_ctrl.h"

void CMainDialog::OnOpenQrfFile() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open QRF file"),
                                                    QString(), QStringLiteral("QRF file (*.QRF)"));
  if (!path.isEmpty()) OpenViewer(path);
}

void CMainDialog::OnRowDoubleClicked(int row) {
  // The first click of the two shows the row's source and blanks its
  // Status; what the row wrote stays with it.
  if (row < 0 || row >= Items().Count()) return;
  if (const QString& written = Items().At(row).written; !written.isEmpty()) OpenViewer(written);
}

void CMainDialog::OpenViewer(const QString& path) {
  // The viewer takes the skin's list colours.
  OpenQrfViewer(path, m_listItems->palette(), this);
}
