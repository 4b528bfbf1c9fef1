#include "extract/ProblemGroups.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace ql {

std::string GroupedCount(std::size_t count) {
    return GroupedAmount(std::to_string(count));
}

std::string GroupedAmount(std::string_view text) {
    const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::string out(text.substr(0, start));
    for (std::size_t at = start; at < end; ++at) {
        if (at > start && (end - at) % 3 == 0) out += ',';
        out += text[at];
    }
    out += text.substr(end);
    return out;
}

namespace {

std::string ReasonOfRow(const ReportRow& row) {
    return row.error != nullptr ? row.error->reason : std::string(ReportKindOf(row));
}

}  // namespace

std::string GroupKeyOf(const ReportRow& row) {
    return std::to_string(row.where->index) + "|" + ReasonOfRow(row);
}

std::string GroupKey(const ProblemGroup& group) {
    return std::to_string(group.index) + "|" + group.reason;
}

std::vector<ProblemGroup> GroupProblems(const ExtractReport& report) {
    using Key = std::tuple<int, std::size_t, std::string>;
    std::map<Key, std::size_t> slotOf;
    std::vector<ProblemGroup> groups;
    const std::size_t rows = ReportRowCount(report);
    for (std::size_t at = 0; at < rows; ++at) {
        const ReportRow row = ReportRowAt(report, at);
        Key key{static_cast<int>(row.severity), row.where->index, ReasonOfRow(row)};
        const auto [slot, added] = slotOf.emplace(std::move(key), groups.size());
        if (added) {
            ProblemGroup group;
            group.severity = row.severity;
            group.index = row.where->index;
            group.caption = row.where->caption;
            group.reason = ReasonOfRow(row);
            group.firstRow = at;
            group.firstLine = row.where->line;
            group.firstSheetRow = row.where->row;
            group.firstColumn = row.where->column;
            groups.push_back(std::move(group));
        }
        ProblemGroup& group = groups[slot->second];
        ++group.count;
        if (row.where->line < group.firstLine) {
            group.firstLine = row.where->line;
            group.firstSheetRow = row.where->row;
            group.firstColumn = row.where->column;
            group.firstRow = at;
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ProblemGroup& a, const ProblemGroup& b) {
        return std::tie(a.severity, a.firstLine) < std::tie(b.severity, b.firstLine);
    });
    return groups;
}

std::string GroupText(const ProblemGroup& group) {
    const std::string where =
        group.firstSheetRow != 0
            ? "row " + std::to_string(group.firstSheetRow) + ", column " + group.firstColumn
            : "line " + std::to_string(group.firstLine);
    return group.caption + " - " + group.reason + " - " + GroupedCount(group.count) +
           ", first at " + where;
}

}  // namespace ql
