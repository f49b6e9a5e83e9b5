/*
 * Shows a model as a skinned table whose rows can be reordered by dragging and which takes dropped
 * local files. Tooltips run from the delegate's helpEvent to ToolTipAt, which asks DisplayedText,
 * and through it the delegate again, whether the cell's text was cut short. Two selection-model
 * signals meet in NoteFocusChange, which announces the current row through ItemShown. A drop from
 * the list itself goes to MoveSelectedRows; one from elsewhere emits FilesDropped. Skin colours
 * are read from image pixels and put into the palette.
 */
#include "skin/skin_list_ctrl.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

#include "skin/skin_header_ctrl.h"
#include "skin/skin_image.h"

namespace {

// Keeps only URLs that name local files, so a web address dragged from a browser yields an empty
// list.
QStringList LocalFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

// Tells what a cell shows, and gives the tooltips.
class ListItemDelegate : public QStyledItemDelegate {
 public:
  explicit ListItemDelegate(CSkinListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

  // The text as drawn into the option's rectangle.
  QString Displayed(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Work on a copy: the caller's option is const, and initStyleOption has to fill in the text
    // and font measured below.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    // The style keeps the text this far from both edges of its rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
    // The margin comes off both sides: a text rectangle 100 wide with a margin of 3 leaves 94 for
    // the text.
    const int width =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).width() - 2 * margin;
    return item.fontMetrics.elidedText(item.text, item.textElideMode, width);
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = m_list->ToolTipAt(index.row(), index.column());
    // An empty tip must hide the old one, or the tip of the cell visited before could linger over
    // this one.
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(event->globalPos(), tip, view, option.rect);
    }
    return true;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call comes first because it can put the model's own foreground into the palette's
    // Text, which the mix below then uses.
    QStyledItemDelegate::initStyleOption(option, index);
    // The style draws a check box's edge in a shade of the window colour,
    // which on a dark skin is lost in the dark background; halfway between
    // the list's text and background shows on a dark skin and a light one.
    QPalette& colours = option->palette;
    colours.setColor(QPalette::Window,
                     Halfway(colours.color(QPalette::Base), colours.color(QPalette::Text)));
  }

 private:
  CSkinListCtrl* m_list;
};

}  // namespace

CSkinListCtrl::CSkinListCtrl(QWidget* parent)
    : QTableView(parent), m_header(new CSkinHeaderCtrl(this)) {
  // DisplayedText casts itemDelegate() to ListItemDelegate without a check, so this delegate must
  // not be swapped for another type.
  setItemDelegate(new ListItemDelegate(this));
  setHorizontalHeader(m_header);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
}

void CSkinListCtrl::setModel(QAbstractItemModel* model) {
  // The base call installs a new selection model, so the connections below have to come after it
  // and be made again for each model.
  QTableView::setModel(model);
  m_shownRow = QPersistentModelIndex();
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CSkinListCtrl::NoteFocusChange);
  // Current row and selection change separately, and a row counts as shown only when it has both,
  // so either signal triggers the check.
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
  // When the file can't be loaded, the palette keeps the colour it already had for these roles.
  if (const std::optional<QColor> colour = SkinColour(background)) {
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button}) {
      colours.setColor(role, *colour);
    }
  }
  if (const std::optional<QColor> colour = SkinColour(text)) {
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
      colours.setColor(role, *colour);
    }
  }
  setPalette(colours);
}

void CSkinListCtrl::LoadHighlightBitmaps(const char* background, const char* text) {
  // Without the files, the platform's colours, whichever skin came before.
  QPalette colours = palette();
  const QPalette platform = QApplication::palette(this);
  for (const auto& [role, file] :
       {std::pair{QPalette::Highlight, background}, std::pair{QPalette::HighlightedText, text}}) {
    const std::optional<QColor> colour = SkinColour(file);
    // The platform's colours can differ between active, inactive and disabled, so the fallback is
    // taken group by group.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      colours.setColor(group, role, colour.value_or(platform.color(group, role)));
    }
  }
  setPalette(colours);
}

bool CSkinListCtrl::IsSelected(int row) const {
  // The range test comes before the selection model is asked, so -1 from GetFocusedItem simply
  // gives false.
  return model() != nullptr && row >= 0 && row < model()->rowCount() &&
         selectionModel()->isRowSelected(row, QModelIndex());
}

int CSkinListCtrl::GetFocusedItem() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

QString CSkinListCtrl::DisplayedText(int row, int column) const {
  if (model() == nullptr) return {};
  const QModelIndex index = model()->index(row, column);
  if (!index.isValid()) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The cell's present rectangle decides where the text is cut, so the result changes when the
  // column is resized.
  option.rect = visualRect(index);
  return static_cast<const ListItemDelegate*>(itemDelegate())->Displayed(option, index);
}

QString CSkinListCtrl::ToolTipAt(int row, int column) const {
  if (model() == nullptr) return {};
  const QModelIndex cell = model()->index(row, column);
  if (!cell.isValid()) return {};
  // A tooltip supplied by the model wins, whether or not the cell's text fits.
  if (const QString given = cell.data(Qt::ToolTipRole).toString(); !given.isEmpty()) return given;
  const QString text = cell.data(Qt::DisplayRole).toString();
  // A difference means the text was elided: a cell drawn as "Long na…" gets its full text as the
  // tip, while one that fits gets none.
  if (DisplayedText(row, column) != text) return text;
  return {};
}

void CSkinListCtrl::NoteFocusChange() {
  const int row = GetFocusedItem();
  if (row < 0 || !IsSelected(row)) {
    // Forgetting the row here lets ItemShown fire again when the same row is selected later.
    m_shownRow = QPersistentModelIndex();
    return;
  }
  // The persistent index follows its row through moves. If shown row 2 is moved to 5, both sides
  // read 5 and nothing is emitted again.
  if (m_shownRow.isValid() && m_shownRow.row() == row) return;
  m_shownRow = QPersistentModelIndex(model()->index(row, 0));
  emit ItemShown(row);
}

void CSkinListCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Insert:
      emit KeyDown(event->key());
      event->accept();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // A report view scrolls sideways; it does not move between columns.
      QScrollBar* bar = horizontalScrollBar();
      // The scroll bar limits the value to its own range, so stepping past either end needs no
      // check here.
      bar->setValue(bar->value() +
                    (event->key() == Qt::Key_Left ? -bar->singleStep() : bar->singleStep()));
      event->accept();
      return;
    }
    default:
      QTableView::keyPressEvent(event);
  }
}

void CSkinListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) emit MenuRequested(event->globalPosition().toPoint());
  QTableView::mousePressEvent(event);
}

void CSkinListCtrl::startDrag(Qt::DropActions) {
  // The rows move where they are dropped (dropEvent); nothing is taken
  // away once the drag ends.
  auto* drag = new QDrag(this);
  // The drag takes ownership of the mime data, so it is not deleted here.
  drag->setMimeData(model()->mimeData(selectionModel()->selectedRows()));
  drag->exec(Qt::MoveAction);
}

void CSkinListCtrl::dragEnterEvent(QDragEnterEvent* event) {
  // A drag begun in this list is accepted whatever it carries; another source has to bring at
  // least one local file. The base class is not asked.
  if (event->source() == this || !LocalFiles(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void CSkinListCtrl::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this || !LocalFiles(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void CSkinListCtrl::dropEvent(QDropEvent* event) {
  if (event->source() == this) {
    const QPoint at = event->position().toPoint();
    const QModelIndex target = indexAt(at);
    // A drop below the last row hits no index and means the end of the list.
    int before = model()->rowCount();
    if (target.isValid()) {
      // The lower half of a row drops below it.
      before = target.row() + (at.y() > visualRect(target).center().y() ? 1 : 0);
    }
    MoveSelectedRows(before);
    event->acceptProposedAction();
    return;
  }
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

void CSkinListCtrl::MoveSelectedRows(int before) {
  // Each move renumbers other rows, so the rows are held as persistent indexes; plain row numbers
  // would go stale after the first move.
  QList<QPersistentModelIndex> rows;
  for (const QModelIndex& row : selectionModel()->selectedRows()) rows << row;
  std::sort(rows.begin(), rows.end(),
            [](const QPersistentModelIndex& a, const QPersistentModelIndex& b) {
              return a.row() < b.row();
            });
  // With before equal to the row count there is no such row and the anchor is invalid; the loop
  // then uses the row count as the destination.
  const QPersistentModelIndex anchor = model()->index(before, 0);
  // Each in turn just before the anchor keeps their order; a row already
  // in place stays.
  for (const QPersistentModelIndex& row : rows) {
    const int to = anchor.isValid() ? anchor.row() : model()->rowCount();
    // The destination is counted before the row is taken out, so row 4 is already in place for
    // both 4 and 5.
    if (row.row() != to && row.row() + 1 != to) model()->moveRow({}, row.row(), {}, to);
  }
}
