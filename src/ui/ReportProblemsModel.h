#pragma once
// The problems of an extract report as a table model, and the filter by severity or
// notice kind that the report window sorts and filters them through. The model reads
// the report's rows as they are asked for; nothing is copied per row.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include "extract/ExtractReport.h"

namespace ql {

class ReportProblemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The role that holds a row's severity ("error", "notice") and, for a notice, its
    // kind: what the filter matches.
    static constexpr int kFilterKeysRole = Qt::UserRole;
    // The role that holds a row's group key (GroupKeyOf): field and reason.
    static constexpr int kGroupKeyRole = Qt::UserRole + 1;
    // The columns: severity, line, record, field, caption, value, stored, reason or
    // kind, and what to do.
    static constexpr int kReasonColumn = 7;
    static constexpr int kWhatToDoColumn = 8;
    // A sheet's row and column letters; empty for an extract.
    static constexpr int kRowColumn = 9;
    static constexpr int kColumnColumn = 10;
    static constexpr int kColumnCount = 11;

    explicit ReportProblemsModel(QObject* parent = nullptr);

    // The report must outlive the model's use of it.
    void SetReport(const ExtractReport* report);
    void SetShowTins(bool showTins);
    bool ShowsTins() const { return showTins_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ExtractReport* report_ = nullptr;
    bool showTins_ = false;
};

// Lets through every row ("" key), the rows of a severity, or the notices of a kind;
// and, when a group is chosen, only that group's rows.
class ReportProblemsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ReportProblemsFilter(QObject* parent = nullptr);
    void SetKey(const QString& key);
    void SetGroupKey(const QString& key);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString key_;
    QString groupKey_;
};

}  // namespace ql
