// Opening converted files in the viewer: from a finished row of the file
// list, or any QRF file chosen from the File menu.
#include <QFileDialog>

#include "list_columns.h"
#include "main_dialog.h"
#include "qrf_viewer.h"
#include "skin/skin_list_ctrl.h"
#include "status_texts.h"

void CMainDialog::OnOpenQrfFile() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open QRF file"),
                                                    QString(), QStringLiteral("QRF file (*.QRF)"));
  if (!path.isEmpty()) OpenViewer(path);
}

void CMainDialog::OnRowDoubleClicked(int row) {
  // A finished row's Size cell names the file written.
  const QTableWidgetItem* size = m_listItems->item(row, kColumnSize);
  if (GetItemText(row, kColumnStatus) != QLatin1String(kStatusFinish) || !size) return;
  OpenViewer(size->toolTip());
}

void CMainDialog::OpenViewer(const QString& path) {
  // The viewer takes the skin's list colours.
  OpenQrfViewer(path, m_listItems->palette(), this);
}
