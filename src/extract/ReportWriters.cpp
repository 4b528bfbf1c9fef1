// The extract report as JSON, CSV and plain text.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "extract/ExtractReport.h"
#include "extract/Failure.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

using Json = nlohmann::ordered_json;

Json Text(std::string_view bytes) {
    return Latin1ToUtf8(bytes);
}

Json OptionalText(const std::optional<std::string>& bytes) {
    return bytes ? Text(*bytes) : Json(nullptr);
}

void AddLocation(Json& object, const ValueLocation& location, bool showTins) {
    object["record"] = location.record;
    object["field"] = location.field;
    object["line"] = location.line;
    object["index"] = location.index;
    object["caption"] = Text(location.caption);
    object["code"] = Text(std::string(1, location.code));
    object["value"] = Text(Shown(location.value, location.code, showTins));
}

Json ErrorsJson(const ExtractReport& report, bool showTins) {
    Json errors = Json::array();
    for (const ReportError& error : report.errors) {
        Json object = Json::object();
        AddLocation(object, error, showTins);
        object["reason"] = Text(error.reason);
        errors.push_back(std::move(object));
    }
    return errors;
}

Json NoticesJson(const ExtractReport& report, bool showTins) {
    Json notices = Json::array();
    for (const ReportNotice& notice : report.notices) {
        Json object = Json::object();
        AddLocation(object, notice, showTins);
        object["stored"] = Text(Shown(notice.stored, notice.code, showTins));
        object["kind"] = std::string(NoticeKindName(notice.kind));
        if (notice.kind == NoticeKind::DuplicateTin) object["firstRecord"] = notice.firstRecord;
        notices.push_back(std::move(object));
    }
    return notices;
}

Json TotalsJson(const ExtractReport& report) {
    Json totals = Json::array();
    for (const ReportTotal& total : report.totals) {
        Json object = Json::object();
        object["index"] = total.index;
        object["caption"] = Text(total.caption);
        object["code"] = std::string(1, total.code);
        object["sum"] = TotalText(total);
        object["nonzero"] = total.nonzero;
        totals.push_back(std::move(object));
    }
    return totals;
}

Json TinTypesJson(const TinTypeCounts& counts) {
    Json object = Json::object();
    object["EIN"] = counts.ein;
    object["SSN"] = counts.ssn;
    object["N/A"] = counts.notAvailable;
    object["other"] = counts.other;
    return object;
}

// ---- CSV (RFC 4180: CR LF line ends, fields quoted when they need it)

void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char ch : field) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

void AppendCsvRow(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        AppendCsvField(out, fields[i]);
    }
    out += "\r\n";
}

std::string Number(std::size_t n) {
    return DecimalText(static_cast<std::int64_t>(n));
}

std::vector<std::string> LocationFields(std::string_view severity, const ValueLocation& location,
                                        bool showTins) {
    return {std::string(severity),        Number(location.line),
            Number(location.record),      Number(location.field),
            Number(location.index),       location.caption,
            std::string(1, location.code), Shown(location.value, location.code, showTins)};
}

// ---- plain text: aligned columns

using Row = std::vector<std::string>;

void AppendTable(std::string& out, std::string_view title, const Row& header,
                 const std::vector<Row>& rows) {
    out += '\n';
    out += title;
    out += '\n';
    std::vector<std::size_t> widths(header.size(), 0);
    auto measure = [&widths](const Row& row) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    };
    measure(header);
    for (const Row& row : rows) measure(row);
    auto append = [&out, &widths](const Row& row) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
        }
        out += line;
        out += '\n';
    };
    append(header);
    for (const Row& row : rows) append(row);
}

std::string QuotedShown(std::string_view text, char code, bool showTins) {
    return "\"" + Shown(text, code, showTins) + "\"";
}

std::string SummaryLine(const ExtractReport& report) {
    return "FORM: " + report.form.value_or("(unknown)") + "  RECORDS: " + Number(report.records) +
           "  ERRORS: " + Number(report.errorCount) + "  NOTICES: " + Number(report.noticeCount);
}

std::string MoreNote(std::size_t shown, std::size_t count) {
    if (shown >= count) return {};
    return "(" + Number(count - shown) + " more not listed)\n";
}

// ---- HTML

std::string Html(std::string_view bytes) {
    std::string out;
    for (const char ch : Latin1ToUtf8(bytes)) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

void AppendHtmlTable(std::string& out, std::string_view title, const Row& header,
                     const std::vector<Row>& rows) {
    out += "<h2>" + Html(title) + "</h2>\n<table>\n<tr>";
    for (const std::string& cell : header) out += "<th>" + Html(cell) + "</th>";
    out += "</tr>\n";
    for (const Row& row : rows) {
        out += "<tr>";
        for (const std::string& cell : row) out += "<td>" + Html(cell) + "</td>";
        out += "</tr>\n";
    }
    out += "</table>\n";
}

}  // namespace

std::string ReportSummary(const ExtractReport& report) {
    return SummaryLine(report);
}

std::string ReportJson(const ExtractReport& report, bool showTins) {
    Json json = Json::object();
    json["extract"] = Text(report.extract);
    json["form"] = OptionalText(report.form);
    json["rule"] = OptionalText(report.rule);
    json["message"] = OptionalText(report.message);
    json["records"] = report.records;
    json["errorCount"] = report.errorCount;
    json["noticeCount"] = report.noticeCount;
    json["errors"] = ErrorsJson(report, showTins);
    json["notices"] = NoticesJson(report, showTins);
    json["totals"] = TotalsJson(report);
    if (report.tinTypes) json["tinTypes"] = TinTypesJson(*report.tinTypes);
    return json.dump(2) + "\n";
}

std::string ReportCsv(const ExtractReport& report, bool showTins) {
    std::string out;
    AppendCsvRow(out, {"severity", "line", "record", "field", "index", "caption", "code", "value",
                       "stored", "reason", "kind", "firstRecord"});
    if (report.rule) {
        AppendCsvRow(out, {"failure", "", "", "", "", "", "", "", "", report.message.value_or(""),
                           *report.rule, ""});
    }
    for (const ReportError& error : report.errors) {
        Row row = LocationFields("error", error, showTins);
        row.insert(row.end(), {"", error.reason, "", ""});
        AppendCsvRow(out, row);
    }
    for (const ReportNotice& notice : report.notices) {
        Row row = LocationFields("notice", notice, showTins);
        const bool duplicate = notice.kind == NoticeKind::DuplicateTin;
        row.insert(row.end(), {Shown(notice.stored, notice.code, showTins), "",
                               std::string(NoticeKindName(notice.kind)),
                               duplicate ? Number(notice.firstRecord) : ""});
        AppendCsvRow(out, row);
    }
    return out;
}

std::string ReportText(const ExtractReport& report, bool showTins) {
    std::string out = "EXTRACT = " + report.extract + "\n" + SummaryLine(report) + "\n";
    if (report.rule) {
        out += "\nRULE " + *report.rule + " FAILED:\n" + CrLfToLf(report.message.value_or("")) + "\n";
    }
    std::vector<Row> rows;
    for (const ReportError& e : report.errors) {
        rows.push_back({Number(e.line), Number(e.record), Number(e.field), e.caption,
                        std::string(1, e.code), QuotedShown(e.value, e.code, showTins), e.reason});
    }
    if (report.errorCount > 0) {
        AppendTable(out, "ERRORS",
                    {"LINE", "RECORD", "FIELD", "CAPTION", "CODE", "VALUE", "REASON"}, rows);
        out += MoreNote(report.errors.size(), report.errorCount);
    }
    rows.clear();
    for (const ReportNotice& n : report.notices) {
        std::string kind(NoticeKindName(n.kind));
        if (n.kind == NoticeKind::DuplicateTin) kind += " (record " + Number(n.firstRecord) + ")";
        rows.push_back({Number(n.line), Number(n.record), Number(n.field), n.caption,
                        std::string(1, n.code), QuotedShown(n.value, n.code, showTins),
                        QuotedShown(n.stored, n.code, showTins), kind});
    }
    if (report.noticeCount > 0) {
        AppendTable(out, "NOTICES",
                    {"LINE", "RECORD", "FIELD", "CAPTION", "CODE", "VALUE", "STORED", "KIND"},
                    rows);
        out += MoreNote(report.notices.size(), report.noticeCount);
    }
    rows.clear();
    for (const ReportTotal& t : report.totals) {
        rows.push_back({Number(t.index), t.caption, std::string(1, t.code), TotalText(t),
                        Number(t.nonzero)});
    }
    if (!rows.empty()) {
        AppendTable(out, "TOTALS", {"INDEX", "CAPTION", "CODE", "SUM", "NONZERO"}, rows);
    }
    if (report.tinTypes) {
        const TinTypeCounts& c = *report.tinTypes;
        AppendTable(out, "TIN TYPES", {"TYPE", "RECORDS"},
                    {{"EIN", Number(c.ein)},
                     {"SSN", Number(c.ssn)},
                     {"N/A", Number(c.notAvailable)},
                     {"other", Number(c.other)}});
    }
    return out;
}

}  // namespace ql

namespace ql {

std::string ReportHtml(const ExtractReport& report, bool showTins) {
    std::string out =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Extract report</title>\n"
        "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
        "td,th{border:1px solid #999;padding:2px 6px;text-align:left}</style>\n"
        "</head>\n<body>\n<h1>Extract report</h1>\n";
    out += "<p>EXTRACT = " + Html(report.extract) + "</p>\n<p>" + Html(SummaryLine(report)) +
           "</p>\n";
    if (report.rule) {
        out += "<p>Rule " + Html(*report.rule) + " failed:</p>\n<pre>" +
               Html(CrLfToLf(report.message.value_or(""))) + "</pre>\n";
    }
    std::vector<Row> rows;
    for (const ReportError& e : report.errors) {
        rows.push_back({Number(e.line), Number(e.record), Number(e.field), e.caption,
                        std::string(1, e.code), Shown(e.value, e.code, showTins), e.reason});
    }
    AppendHtmlTable(out, "Errors", {"Line", "Record", "Field", "Caption", "Code", "Value", "Reason"},
                    rows);
    rows.clear();
    for (const ReportNotice& n : report.notices) {
        std::string kind(NoticeKindName(n.kind));
        if (n.kind == NoticeKind::DuplicateTin) kind += " (record " + Number(n.firstRecord) + ")";
        rows.push_back({Number(n.line), Number(n.record), Number(n.field), n.caption,
                        std::string(1, n.code), Shown(n.value, n.code, showTins),
                        Shown(n.stored, n.code, showTins), kind});
    }
    AppendHtmlTable(out, "Notices",
                    {"Line", "Record", "Field", "Caption", "Code", "Value", "Stored", "Kind"}, rows);
    rows.clear();
    for (const ReportTotal& t : report.totals) {
        rows.push_back({Number(t.index), t.caption, std::string(1, t.code), TotalText(t),
                        Number(t.nonzero)});
    }
    AppendHtmlTable(out, "Totals", {"Index", "Caption", "Code", "Sum", "Non-zero records"}, rows);
    if (report.tinTypes) {
        const TinTypeCounts& c = *report.tinTypes;
        AppendHtmlTable(out, "TIN types", {"Type", "Records"},
                        {{"EIN", Number(c.ein)},
                         {"SSN", Number(c.ssn)},
                         {"N/A", Number(c.notAvailable)},
                         {"other", Number(c.other)}});
    }
    return out + "</body>\n</html>\n";
}

}  // namespace ql
