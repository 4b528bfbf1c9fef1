/*
 * Adapts FieldListModel to a flat Qt list model through the shown_ copy. Reload replaces the copy
 * inside a model reset, and MarksChanged refreshes only the check marks. setData passes a user's
 * mark to setMark_ and then reads the marks back from fields_. The view's reads all go through
 * shown_.
 */
#include "ui/FieldListItemModel.h"

#include <utility>

#include "ui/QtText.h"

namespace ql {

FieldListItemModel::FieldListItemModel(const FieldListModel& fields, SetMark setMark,
                                       QObject* parent)
    : QAbstractListModel(parent), fields_(fields), setMark_(std::move(setMark)) {}

void FieldListItemModel::Reload() {
    beginResetModel();
    shown_ = fields_.Items();
    endResetModel();
}

void FieldListItemModel::MarksChanged() {
    // A different row count means the list itself changed, so a full reset is needed instead of a
    // check-state update.
    if (shown_.size() != fields_.Items().size()) {
        Reload();
        return;
    }
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        shown_[row].checked = fields_.Items()[row].checked;
    }
    // With no rows, rowCount() - 1 would be -1, so no signal is sent.
    if (rowCount() == 0) return;
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void FieldListItemModel::SetHeader(const QString& header) {
    // An unchanged header sends no signal.
    if (header == header_) return;
    header_ = header;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int FieldListItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant FieldListItemModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the copy's size, so it stays within shown_.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FieldListModel::Item& field = shown_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(field.caption);
        case Qt::CheckStateRole:
            return field.checked ? Qt::Checked : Qt::Unchecked;
        case kTypeCodeRole:
            return QString(QChar::fromLatin1(field.typeCode));
        default:
            return {};
    }
}

bool FieldListItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
    // Anything other than Qt::Checked, a partial state included, counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    // The owner is told only when the mark really changes, but MarkSet is emitted for every
    // accepted check-state edit.
    if (shown_[static_cast<std::size_t>(index.row())].checked != checked) {
        setMark_(index.row(), checked);
        MarksChanged();
    }
    emit MarkSet(index.row());
    return true;
}

Qt::ItemFlags FieldListItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

QVariant FieldListItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return header_;
}

}  // namespace ql
