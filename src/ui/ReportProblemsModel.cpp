/*
 * Serves an extract report's problem rows to the report window's table and narrows them by
 * severity, notice kind and group. ReportProblemsModel holds only a pointer to the report and the
 * TIN switch. Each data call fetches the row with ReportRowAt and derives from it the cell text,
 * sort number, filter keys or group key. ReportProblemsFilter sits between the model and the view
 * and reads only the two custom roles of each row's first cell. SetReport resets the model, which
 * the proxy follows.
 */
#include "ui/ReportProblemsModel.h"

#include <array>
#include <optional>

#include "extract/ProblemAdvice.h"
#include "extract/ProblemGroups.h"
#include "ui/QtText.h"

namespace ql {
namespace {

// Pairs a header with the report column its cells are read from; an entry's index in
// kProblemColumns is its model column, 0 to 7.
struct ProblemColumn {
    const char* header;
    ReportColumn column;
};

// The last column, "What to do", is no column of the report's own: the advice per row.
constexpr std::array<ProblemColumn, 8> kProblemColumns = {{
    {"Severity", ReportColumn::Severity},
    {"Line", ReportColumn::Line},
    {"Record", ReportColumn::Record},
    {"Field", ReportColumn::Field},
    {"Caption", ReportColumn::Caption},
    {"Value", ReportColumn::Value},
    {"Stored", ReportColumn::Stored},
    {"Reason or kind", ReportColumn::ReasonOrKind},
}};

// Numbers sort as numbers, not as their text.
std::optional<std::size_t> NumberOf(const ReportRow& row, ReportColumn column) {
    // Only these four positional columns are numeric; every other column, Severity and Value
    // included, falls to nullopt and is shown as text.
    switch (column) {
        case ReportColumn::Line:
            return row.entry->line;
        case ReportColumn::Record:
            return row.entry->record;
        case ReportColumn::Field:
            return row.entry->position;
        case ReportColumn::Row:
            return row.entry->row;
        default:
            return std::nullopt;
    }
}

// A sheet's cell comes after the advice in the model; the window shows it first.
ReportColumn ColumnAt(int section) {
    // Sections 9 and 10 are checked first because kProblemColumns has only 8 entries; section 8,
    // the advice, never reaches this since data and headerData handle it earlier.
    if (section == ReportProblemsModel::kRowColumn) return ReportColumn::Row;
    if (section == ReportProblemsModel::kColumnColumn) return ReportColumn::Column;
    return kProblemColumns[static_cast<std::size_t>(section)].column;
}

}  // namespace

ReportProblemsModel::ReportProblemsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportProblemsModel::SetReport(const ExtractReport* report) {
    // The reset makes the view and any proxy over it drop every row and ask rowCount again, since
    // only the pointer changed.
    beginResetModel();
    report_ = report;
    endResetModel();
}

void ReportProblemsModel::SetShowTins(bool showTins) {
    if (showTins == showTins_) return;
    showTins_ = showTins;
    // With no rows there is no valid index range to announce.
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int ReportProblemsModel::rowCount(const QModelIndex& parent) const {
    // A table model has no children, and no report gives an empty table.
    if (parent.isValid() || report_ == nullptr) return 0;
    return static_cast<int>(ReportRowCount(*report_));
}

int ReportProblemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ReportProblemsModel::data(const QModelIndex& index, int role) const {
    // rowCount is read again, so an index past the report's rows yields an empty value.
    if (!index.isValid() || report_ == nullptr || index.row() >= rowCount()) return {};
    // The row is fetched anew on each call and read through row.entry.
    const ReportRow row = ReportRowAt(*report_, static_cast<std::size_t>(index.row()));
    if (index.column() == kWhatToDoColumn) {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        // Advice answers tooltips too, so long advice can be read whole when the column is narrow.
        return DisplayText(WhatToDo(row));
    }
    const ReportColumn column = ColumnAt(index.column());
    switch (role) {
        case Qt::DisplayRole:
            if (const std::optional<std::size_t> number = NumberOf(row, column)) {
                // Returned as a number so the proxy's sort puts 9 before 10, where as text "10"
                // would come before "9".
                return static_cast<qulonglong>(*number);
            }
            return DisplayText(ReportCell(row, column, showTins_));
        case kFilterKeysRole:
            // Severity is read with showTins false so the key never depends on the TIN switch; the
            // list holds the severity and the notice kind.
            return QStringList{
                QString::fromStdString(ReportCell(row, ReportColumn::Severity, false)),
                QString::fromLatin1(ReportKindOf(row))};
        case kGroupKeyRole:
            return QString::fromStdString(GroupKeyOf(row));
        case Qt::TextAlignmentRole:
            // Numeric columns are right-aligned; the rest keep the view's default.
            if (NumberOf(row, column)) return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:
            // Only the reason and caption columns repeat their text as a tooltip.
            if (column == ReportColumn::ReasonOrKind || column == ReportColumn::Caption) {
                return DisplayText(ReportCell(row, column, showTins_));
            }
            return {};
        default:
            return {};
    }
}

QVariant ReportProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers are given; the view falls back to its default for anything
    // else.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= columnCount()) return {};
    if (section == kWhatToDoColumn) return QStringLiteral("What to do");
    if (section == kRowColumn) return QStringLiteral("Row");
    if (section == kColumnColumn) return QStringLiteral("Column");
    return QString::fromLatin1(kProblemColumns[static_cast<std::size_t>(section)].header);
}

ReportProblemsFilter::ReportProblemsFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ReportProblemsFilter::SetGroupKey(const QString& key) {
    // An unchanged key returns early so the proxy is not refiltered for nothing.
    if (key == groupKey_) return;
    groupKey_ = key;
    // Reapplies the row filter only; column filtering is left alone.
    invalidateRowsFilter();
}

void ReportProblemsFilter::SetKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    invalidateRowsFilter();
}

bool ReportProblemsFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Both custom roles ignore the column, so the row's first cell stands for the whole row.
    const QModelIndex first = sourceModel()->index(sourceRow, 0, sourceParent);
    // Group first: with group G chosen and key "error", a row passes only when its group key is G
    // and one of its filter keys is "error".
    if (!groupKey_.isEmpty() && first.data(ReportProblemsModel::kGroupKeyRole).toString() != groupKey_) {
        return false;
    }
    if (key_.isEmpty()) return true;
    // An exact match on one list element: "notice" passes every notice, and a kind key passes only
    // notices of that kind.
    return first.data(ReportProblemsModel::kFilterKeysRole).toStringList().contains(key_);
}

}  // namespace ql
