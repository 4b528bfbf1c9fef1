#pragma once
// The printed report: a document with the summary, the problems grouped by field and
// reason, the problems and the totals as tables; turned to landscape when its tables
// are wider than a portrait page, words never broken.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "extract/ExtractReport.h"

class QPagedPaintDevice;
class QTextDocument;

namespace ql {

// More problem rows than this are not printed; the document says how many were left out.
inline constexpr std::size_t kPrintedProblemLimit = 5000;

// The headline of a report: the failed rule with its line and its message's first
// line, or the summary line with its numbers grouped.
std::string ReportHeadline(const ExtractReport& report);
// What follows the headline: the extract's name once, then for a failed rule the rest
// of its message and its hint, without the message's own "EXTRACT = " line.
std::string ReportDetails(const ExtractReport& report);

// The document's HTML. `rows` are the report rows to list, in the order shown.
QString ReportDocumentHtml(const ExtractReport& report, bool showTins,
                           const std::vector<std::size_t>& rows);

// The document laid out for `device`: the device is turned to landscape when the
// document does not fit a portrait page's width. True when it was turned.
bool FitReportDocument(QTextDocument& document, QPagedPaintDevice& device);

}  // namespace ql
