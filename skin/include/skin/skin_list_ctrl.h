// The file list: a report view with check boxes, grid lines and full-row
// selection over a table model. The skin gives its colours and draws its
// header. Texts too long for their column are cut short and show in full
// in a tooltip. Rows may be dragged to another place; files dropped from
// outside are handed on.
#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>

class CSkinHeaderCtrl;

class CSkinListCtrl : public QTableView {
  Q_OBJECT
 public:
  explicit CSkinListCtrl(QWidget* parent = nullptr);

  // File names of the chosen skin.
  void LoadHeaderBitmaps(const char* background, const char* separator, const char* textColour);
  // Pixel (1, 1) of each file: the list's background and text colours. A
  // file that does not load keeps the colour it would set.
  void LoadColourBitmaps(const char* background, const char* text);
  // Pixel (1, 1) of each file: a highlighted row's background and text. A
  // file that does not load gives the platform's colour.
  void LoadHighlightBitmaps(const char* background, const char* text);
  CSkinHeaderCtrl* Header() const { return m_header; }

  bool IsSelected(int row) const;  // highlighted, as opposed to checked
  int GetFocusedItem() const;      // -1 when no row has the focus

  // The cell's text as it is drawn in the column's present width.
  QString DisplayedText(int row, int column) const;
  // The model's tooltip for the cell, else its full text where it is cut
  // short; empty when the cell shows all there is.
  QString ToolTipAt(int row, int column) const;

  void setModel(QAbstractItemModel* model) override;

 signals:
  // A row became selected and focused: the user picked it.
  void ItemShown(int row);
  // Insert pressed in the list.
  void KeyDown(int key);
  // The right button went down in the list, at this screen position.
  void MenuRequested(const QPoint& screenPosition);
  // Local files dropped onto the list, in the order given.
  void FilesDropped(const QStringList& paths);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void NoteFocusChange();
  // The highlighted rows, dragged within the list, go before row `before`.
  void MoveSelectedRows(int before);

  QPersistentModelIndex m_shownRow;
  CSkinHeaderCtrl* m_header;
};
