/*
 * Groups a report's rows by severity, field index and reason, where a notice's reason is its kind
 * name. Each group counts its rows and keeps the earliest-line occurrence. The groups are then
 * sorted by severity and that first line. The file also formats counts and amounts with thousands
 * commas, and builds the filter keys a view uses to match groups to rows.
 */
#include "extract/ProblemGroups.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace ql {

std::string GroupedCount(std::size_t count) {
    return GroupedAmount(std::to_string(count));
}

// For example, "-1234567.5000" has its sign kept, its seven leading digits grouped, and its rest
// appended unchanged, giving "-1,234,567.5000". Text that does not start with digits after an
// optional sign is returned as is.
std::string GroupedAmount(std::string_view text) {
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::string out(text.substr(0, start));
    for (std::size_t at = start; at < end; ++at) {
        // A comma goes before each digit that has a multiple of three digits left in the run,
        // except the first.
        if (at > start && (end - at) % 3 == 0) out += ',';
        out += text[at];
    }
    out += text.substr(end);
    return out;
}

namespace {

std::string ReasonOfRow(const ReportRow& row) {
    return std::string(row.IsNotice() ? ReportKindOf(row) : row.Reason());
}

}  // namespace

// Severity is not part of this key, unlike the key GroupProblems groups by; GroupKey builds the
// same string from a group.
std::string GroupKeyOf(const ReportRow& row) {
    return std::to_string(row.entry->index) + "|" + ReasonOfRow(row);
}

std::string GroupKey(const ProblemGroup& group) {
    return std::to_string(group.index) + "|" + group.reason;
}

std::vector<ProblemGroup> GroupProblems(const ExtractReport& report) {
    using Key = std::tuple<int, std::size_t, std::string>;
    // Maps each key to its group's position in `groups`, so groups keep the order of their first
    // row until the sort.
    std::map<Key, std::size_t> slotOf;
    std::vector<ProblemGroup> groups;
    const std::size_t rows = ReportRowCount(report);
    for (std::size_t at = 0; at < rows; ++at) {
        const ReportRow row = ReportRowAt(report, at);
        Key key{static_cast<int>(row.severity), row.entry->index, ReasonOfRow(row)};
        const auto [slot, added] = slotOf.emplace(std::move(key), groups.size());
        if (added) {
            ProblemGroup group;
            group.severity = row.severity;
            group.index = row.entry->index;
            group.caption = std::string(row.Caption());
            group.reason = ReasonOfRow(row);
            group.firstRow = at;
            group.firstLine = row.entry->line;
            group.firstSheetRow = row.entry->row;
            group.firstColumn = std::string(row.Column());
            groups.push_back(std::move(group));
        }
        ProblemGroup& group = groups[slot->second];
        ++group.count;
        // Rows need not come in line order, so a later row with a smaller line replaces the
        // group's first place along with its sheet row, column and report row.
        if (row.entry->line < group.firstLine) {
            group.firstLine = row.entry->line;
            group.firstSheetRow = row.entry->row;
            group.firstColumn = std::string(row.Column());
            group.firstRow = at;
        }
    }
    // The sort is stable, so groups with equal severity and first line keep the order in which
    // they first appeared.
    std::stable_sort(groups.begin(), groups.end(), [](const ProblemGroup& a, const ProblemGroup& b) {
        return std::tie(a.severity, a.firstLine) < std::tie(b.severity, b.firstLine);
    });
    return groups;
}

std::string GroupText(const ProblemGroup& group) {
    // A first sheet row of 0 means a line-based extract, so the extract line is named instead of a
    // row and column.
    const std::string where =
        group.firstSheetRow != 0
            ? "row " + std::to_string(group.firstSheetRow) + ", column " + group.firstColumn
            : "line " + std::to_string(group.firstLine);
    return group.caption + " - " + group.reason + " - " + GroupedCount(group.count) +
           ", first at " + where;
}

}  // namespace ql
