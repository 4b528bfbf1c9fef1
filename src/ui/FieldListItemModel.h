#pragma once
// The run's field list as the window's list view shows it: one checkable row per field
// of the chosen form, its caption as text. The marks live in the FieldListModel alone;
// a mark set in the view is passed on to whoever owns that list. The view reads a copy of
// the list taken on the window's thread (Reload, MarksChanged): a verification on the
// worker thread loads the list anew while the window repaints, and the view must never
// read it then.

#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QString>

#include "extract/FieldListModel.h"

namespace ql {

class FieldListItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The role that holds a row's field type code (one Latin-1 character).
    static constexpr int kTypeCodeRole = Qt::UserRole;
    // Sets the mark of one field in the list; the list is the one source of the marks.
    using SetMark = std::function<void(int row, bool checked)>;

    FieldListItemModel(const FieldListModel& fields, SetMark setMark, QObject* parent = nullptr);

    // The list was loaded anew: every row may have changed.
    void Reload();
    // Marks were set or cleared in the list itself: the view shows them again.
    void MarksChanged();
    void SetHeader(const QString& header);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The mark of `row` was set or cleared through the view.
    void MarkSet(int row);

private:
    const FieldListModel& fields_;
    SetMark setMark_;
    QString header_;
    std::vector<FieldListModel::Item> shown_;  // what the view shows, taken from fields_
};

}  // namespace ql
