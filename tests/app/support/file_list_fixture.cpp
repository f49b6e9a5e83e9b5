/*
 * Joins the file list to its rows and its view, and keeps its notices and deletions for the tests
 * to read.
 */
#include "support/file_list_fixture.h"

#include "list_columns.h"

FileListFixture::FileListFixture() : files(items, &list) {
  QObject::connect(&files, &FileList::Notice, [this](const QString& text) { notices << text; });
  QObject::connect(&files, &FileList::RowsDeleted, [this] { ++deletions; });
}

QString FileListFixture::Text(int row, int column) const {
  return items.index(row, column).data().toString();
}

QString FileListFixture::Source(int row) const { return list.ToolTipAt(row, kColumnFile); }

// Changes the item itself, so no click or view is involved.
void FileListFixture::Check(int row, bool checked) {
  items.Update(row, [checked](QueueItem& item) { item.checked = checked; });
}

void FileListFixture::Select(int row) { list.setCurrentIndex(items.index(row, 0)); }
