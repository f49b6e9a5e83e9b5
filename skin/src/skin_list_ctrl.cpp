#include "skin/skin_list_ctrl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

#include "skin/skin_header_ctrl.h"
#include "skin/skin_image.h"

namespace {

QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

}  // namespace

CSkinListCtrl::CSkinListCtrl(QWidget* parent)
    : QTableWidget(parent), m_header(new CSkinHeaderCtrl(this)) {
  setHorizontalHeader(m_header);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CSkinListCtrl::NoteFocusChange);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CSkinListCtrl::NoteFocusChange);
}

void CSkinListCtrl::LoadHeaderBitmaps(const char* background, const char* separator,
                                      const char* textColour) {
  m_header->LoadBitmaps(background, separator, textColour);
}

void CSkinListCtrl::LoadColourBitmaps(const char* background, const char* text) {
  // The list's frame and scroll bars follow its colours too, so a dark
  // skin gets no light bars.
  QPalette colours = palette();
  CSkinImage image;
  if (image.LoadFromSkin(background) == 0) {
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button}) {
      colours.setColor(role, ColourOf(image.GetPixel(1, 1)));
    }
  }
  if (image.LoadFromSkin(text) == 0) {
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
      colours.setColor(role, ColourOf(image.GetPixel(1, 1)));
    }
  }
  setPalette(colours);
}

void CSkinListCtrl::InsertColumn(int column, const QString& heading, int width) {
  insertColumn(column);
  setHorizontalHeaderItem(column, new QTableWidgetItem(heading));
  setColumnWidth(column, width);
}

int CSkinListCtrl::InsertItem(int row, const QString& text) {
  insertRow(row);
  for (int column = 0; column < columnCount(); ++column) {
    auto* item = new QTableWidgetItem(column == 0 ? text : QString());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                   (column == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    if (column == 0) item->setCheckState(Qt::Unchecked);
    setItem(row, column, item);
  }
  return row;
}

QString CSkinListCtrl::GetItemText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell != nullptr ? cell->text() : QString();
}

void CSkinListCtrl::SetItemText(int row, int column, const QString& text) {
  if (QTableWidgetItem* cell = item(row, column)) cell->setText(text);
}

bool CSkinListCtrl::GetCheck(int row) const {
  const QTableWidgetItem* cell = item(row, 0);
  return cell != nullptr && cell->checkState() == Qt::Checked;
}

void CSkinListCtrl::SetCheck(int row, bool checked) {
  if (QTableWidgetItem* cell = item(row, 0)) cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool CSkinListCtrl::IsSelected(int row) const {
  return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

int CSkinListCtrl::GetFocusedItem() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void CSkinListCtrl::DeleteItem(int row) { removeRow(row); }

void CSkinListCtrl::DeleteAllItems() { setRowCount(0); }

void CSkinListCtrl::NoteFocusChange() {
  const int row = GetFocusedItem();
  if (row < 0 || !IsSelected(row)) {
    m_shownRow = QPersistentModelIndex();
    return;
  }
  if (m_shownRow.isValid() && m_shownRow.row() == row) return;
  m_shownRow = QPersistentModelIndex(model()->index(row, 0));
  emit ItemShown(row);
}

void CSkinListCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
      emit KeyDown(event->key());
      event->accept();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // A report view scrolls sideways; it does not move between columns.
      QScrollBar* bar = horizontalScrollBar();
      bar->setValue(bar->value() + (event->key() == Qt::Key_Left ? -bar->singleStep()
                                                                  : bar->singleStep()));
      event->accept();
      return;
    }
    default:
      QTableWidget::keyPressEvent(event);
  }
}

void CSkinListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) emit MenuRequested(event->globalPosition().toPoint());
  QTableWidget::mousePressEvent(event);
}

void CSkinListCtrl::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CSkinListCtrl::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CSkinListCtrl::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit FilesDropped(paths);
}
