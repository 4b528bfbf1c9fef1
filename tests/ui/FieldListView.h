#pragma once
// The main window's field list as a user meets it: rows of its view, their check marks
// set through the view's model as a click on the box sets them.

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QModelIndex>
#include <QTreeView>

#include "ui/uQLDataMerge.h"

namespace ql::testing {

inline QModelIndex FieldRow(const TForm1& form, int row) {
    return form.lvDestination->model()->index(row, 0);
}

inline int FieldRowCount(const TForm1& form) {
    return form.lvDestination->model()->rowCount();
}

inline void SetFieldMark(TForm1& form, int row, bool checked) {
    form.lvDestination->model()->setData(FieldRow(form, row), checked ? Qt::Checked : Qt::Unchecked,
                                         Qt::CheckStateRole);
}

inline bool IsFieldMarked(const TForm1& form, int row) {
    return FieldRow(form, row).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

inline bool IsFieldSelected(const TForm1& form, int row) {
    return form.lvDestination->selectionModel()->isSelected(FieldRow(form, row));
}

inline QString FieldListHeader(const TForm1& form) {
    return form.lvDestination->model()->headerData(0, Qt::Horizontal).toString();
}

}  // namespace ql::testing
