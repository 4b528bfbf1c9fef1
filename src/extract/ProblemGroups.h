#pragma once
// A report's problems gathered by field and reason: what to fix, how often, and where
// it first happens. What the report window's grouped view and the printed report show.

#include <cstddef>
#include <string>
#include <vector>

#include "ExtractReport.h"

namespace ql {

struct ProblemGroup {
    ReportSeverity severity = ReportSeverity::Error;
    std::size_t index = 0;  // the field's catalogue index
    std::string caption;
    std::string reason;     // an error's reason, or a notice's kind name
    std::size_t count = 0;  // of the problems the report lists in detail
    std::size_t firstRow = 0;  // ReportRowAt's row of the first one
    std::size_t firstLine = 0;
    std::size_t firstSheetRow = 0;  // a sheet's: the first one's row and column
    std::string firstColumn;
};

// Errors first, then notices; within each, by the line of the group's first problem.
std::vector<ProblemGroup> GroupProblems(const ExtractReport& report);

// The key a view's filter matches to let a group's rows through: "<index>|<reason>".
std::string GroupKey(const ProblemGroup& group);
std::string GroupKeyOf(const ReportRow& row);

// "Wages - invalid currency value - 440,000, first at line 15"; for a sheet "..., first
// at row 16, column C"
std::string GroupText(const ProblemGroup& group);

// "1,234,567": counts as the report's views show them.
std::string GroupedCount(std::size_t count);
// An amount's text ("-1234567.5000", "15") with its whole part grouped: "-1,234,567.5000".
std::string GroupedAmount(std::string_view text);

}  // namespace ql
