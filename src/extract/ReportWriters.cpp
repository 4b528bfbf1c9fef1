// The extract report as JSON, CSV, plain text and HTML.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "extract/DisplayBytes.h"
#include "extract/ExtractReport.h"
#include "extract/Failure.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

using Json = nlohmann::ordered_json;

Json Text(std::string_view bytes) {
    return Latin1ToUtf8(bytes);
}

// A value as JSON shows it: its bytes as characters, masked unless TINs are shown, and
// shortened when long.
Json ShownText(std::string_view text, std::size_t omitted, char code, bool showTins) {
    const ShortValue shortened = Shorten(text);
    return Latin1ToUtf8(Shown(shortened.head, code, showTins)) +
           OmittedNote(omitted + shortened.omitted);
}

// A file name as the system gives it: UTF-8 (a name that is not is read as Windows-1252),
// so that a reader of the JSON can open the file it names.
Json FileNameText(std::string_view name) {
    return DisplayUtf8(name);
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
    object["value"] = ShownText(location.value, location.valueOmitted, location.code, showTins);
    object["row"] = location.row != 0 ? Json(location.row) : Json(nullptr);
    object["column"] = location.row != 0 ? Json(location.column) : Json(nullptr);
}

Json SheetJson(const std::optional<ReportSheet>& sheet) {
    if (!sheet) return nullptr;
    Json object = Json::object();
    object["file"] = FileNameText(sheet->file);
    object["sheetName"] = sheet->sheetName ? FileNameText(*sheet->sheetName) : Json(nullptr);
    object["headerRow"] = sheet->headerRow != 0 ? Json(sheet->headerRow) : Json(nullptr);
    Json columns = Json::array();
    for (const ReportSheetColumn& column : sheet->columns) {
        Json entry = Json::object();
        entry["column"] = column.column;
        entry["header"] = FileNameText(column.header);
        entry["index"] = column.index ? Json(*column.index) : Json(nullptr);
        entry["caption"] = column.caption ? Text(*column.caption) : Json(nullptr);
        columns.push_back(std::move(entry));
    }
    object["columns"] = std::move(columns);
    return object;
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
        object["stored"] = ShownText(notice.stored, notice.storedOmitted, notice.code, showTins);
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

// A spreadsheet takes a cell that begins with one of these for a formula.
bool LooksLikeFormula(std::string_view field) {
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

void AppendCsvField(std::string& out, std::string_view field) {
    const std::string_view guard = LooksLikeFormula(field) ? "'" : "";
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += guard;
        out += field;
        return;
    }
    out += '"';
    out += guard;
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

// ---- plain text: aligned columns

using Row = std::vector<std::string>;

// A column of the text report is no wider than a quoted value shown whole; a longer
// cell runs on into the next column's room.
constexpr std::size_t kMaxTextColumnWidth = kShownValueLimit + 2;

void AppendTable(std::string& out, std::string_view title, const Row& header,
                 const std::vector<Row>& rows) {
    out += '\n';
    out += title;
    out += '\n';
    std::vector<std::size_t> widths(header.size(), 0);
    auto measure = [&widths](const Row& row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], std::min(row[i].size(), kMaxTextColumnWidth));
        }
    };
    measure(header);
    for (const Row& row : rows) measure(row);
    auto append = [&out, &widths](const Row& row) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line.append(widths[i] - std::min(row[i].size(), widths[i]) + 2, ' ');
        }
        out += line;
        out += '\n';
    };
    append(header);
    for (const Row& row : rows) append(row);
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
    for (const char ch : DisplayUtf8(bytes)) {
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

// ---- rows

// A value as a view shows it: masked unless TINs are shown, shortened when long.
std::string ShownValue(std::string_view text, std::size_t omitted, char code, bool showTins) {
    const ShortValue shortened = Shorten(text);
    return Shown(shortened.head, code, showTins) + OmittedNote(omitted + shortened.omitted);
}

std::string KindText(const ReportNotice& notice) {
    std::string kind(NoticeKindName(notice.kind));
    if (notice.kind == NoticeKind::DuplicateTin)
        kind += " (record " + Number(notice.firstRecord) + ")";
    return kind;
}

std::string NoticeCell(const ReportNotice& notice, ReportColumn column, bool showTins) {
    switch (column) {
        case ReportColumn::Stored:
            return ShownValue(notice.stored, notice.storedOmitted, notice.code, showTins);
        case ReportColumn::Kind:
            return std::string(NoticeKindName(notice.kind));
        case ReportColumn::FirstRecord:
            return notice.kind == NoticeKind::DuplicateTin ? Number(notice.firstRecord) : "";
        case ReportColumn::ReasonOrKind:
            return KindText(notice);
        default:
            return {};
    }
}

std::string ErrorCell(const ReportError& error, ReportColumn column) {
    switch (column) {
        case ReportColumn::Reason:
        case ReportColumn::ReasonOrKind:
            return error.reason;
        default:
            return {};
    }
}

// The columns of the text and HTML tables; the text report quotes values.
using Columns = std::vector<ReportColumn>;
const Columns kErrorColumns = {ReportColumn::Line,    ReportColumn::Record, ReportColumn::Field,
                               ReportColumn::Caption, ReportColumn::Code,   ReportColumn::Value,
                               ReportColumn::Reason};
const Columns kNoticeColumns = {
    ReportColumn::Line, ReportColumn::Record, ReportColumn::Field,  ReportColumn::Caption,
    ReportColumn::Code, ReportColumn::Value,  ReportColumn::Stored, ReportColumn::ReasonOrKind};
const Columns kCsvColumns = {
    ReportColumn::Severity, ReportColumn::Line,    ReportColumn::Record, ReportColumn::Field,
    ReportColumn::Index,    ReportColumn::Caption, ReportColumn::Code,   ReportColumn::Value,
    ReportColumn::Stored,   ReportColumn::Reason,  ReportColumn::Kind,   ReportColumn::FirstRecord};

// A sheet's report shows each entry's row and column after its line.
Columns WithCells(Columns columns, const ExtractReport& report) {
    if (!report.sheet) return columns;
    columns.insert(columns.begin() + 1, {ReportColumn::Row, ReportColumn::Column});
    return columns;
}

Row WithCellTitles(Row titles, const ExtractReport& report, bool upper) {
    if (!report.sheet) return titles;
    titles.insert(titles.begin() + 1, {upper ? "ROW" : "Row", upper ? "COLUMN" : "Column"});
    return titles;
}

// The mapping of a sheet's columns: letters, header, the field it fills.
std::vector<Row> SheetColumnRows(const ReportSheet& sheet) {
    std::vector<Row> rows;
    for (const ReportSheetColumn& column : sheet.columns) {
        rows.push_back({column.column, column.header, column.index ? Number(*column.index) : "",
                        column.caption.value_or("(not used)")});
    }
    return rows;
}

std::string FileLine(const ExtractReport& report) {
    return (report.sheet ? "SHEET = " : "EXTRACT = ") + report.extract;
}

bool IsQuotedInText(ReportColumn column) {
    return column == ReportColumn::Value || column == ReportColumn::Stored;
}

Row Cells(const ReportRow& row, const Columns& columns, bool showTins, bool quoteValues) {
    Row cells;
    cells.reserve(columns.size());
    for (const ReportColumn column : columns) {
        std::string cell = ReportCell(row, column, showTins);
        cells.push_back(quoteValues && IsQuotedInText(column) ? "\"" + cell + "\""
                                                              : std::move(cell));
    }
    return cells;
}

// The rows of one severity, each as the cells of `columns`.
std::vector<Row> TableRows(const ExtractReport& report, ReportSeverity severity,
                           const Columns& columns, bool showTins, bool quoteValues) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < ReportRowCount(report); ++i) {
        const ReportRow row = ReportRowAt(report, i);
        if (row.severity == severity) rows.push_back(Cells(row, columns, showTins, quoteValues));
    }
    return rows;
}

std::vector<Row> TotalRows(const ExtractReport& report) {
    std::vector<Row> rows;
    for (const ReportTotal& t : report.totals) {
        rows.push_back(
            {Number(t.index), t.caption, std::string(1, t.code), TotalText(t), Number(t.nonzero)});
    }
    return rows;
}

std::vector<Row> TinTypeRows(const TinTypeCounts& c) {
    return {{"EIN", Number(c.ein)},
            {"SSN", Number(c.ssn)},
            {"N/A", Number(c.notAvailable)},
            {"other", Number(c.other)}};
}

}  // namespace

std::size_t ReportRowCount(const ExtractReport& report) {
    return report.errors.size() + report.notices.size();
}

ReportRow ReportRowAt(const ExtractReport& report, std::size_t row) {
    ReportRow shown;
    if (row < report.errors.size()) {
        shown.error = &report.errors[row];
        shown.where = shown.error;
        return shown;
    }
    shown.severity = ReportSeverity::Notice;
    shown.notice = &report.notices[row - report.errors.size()];
    shown.where = shown.notice;
    return shown;
}

std::string_view ReportKindOf(const ReportRow& row) {
    return row.notice != nullptr ? NoticeKindName(row.notice->kind) : std::string_view();
}

std::string ReportCell(const ReportRow& row, ReportColumn column, bool showTins) {
    const ValueLocation& where = *row.where;
    switch (column) {
        case ReportColumn::Severity:
            return row.notice != nullptr ? "notice" : "error";
        case ReportColumn::Line:
            return Number(where.line);
        case ReportColumn::Record:
            return Number(where.record);
        case ReportColumn::Field:
            return Number(where.field);
        case ReportColumn::Index:
            return Number(where.index);
        case ReportColumn::Caption:
            return where.caption;
        case ReportColumn::Code:
            return std::string(1, where.code);
        case ReportColumn::Value:
            return ShownValue(where.value, where.valueOmitted, where.code, showTins);
        case ReportColumn::Row:
            return where.row != 0 ? Number(where.row) : std::string();
        case ReportColumn::Column:
            return where.column;
        default:
            return row.notice != nullptr ? NoticeCell(*row.notice, column, showTins)
                                         : ErrorCell(*row.error, column);
    }
}

std::string ReportSummary(const ExtractReport& report) {
    return SummaryLine(report);
}

std::string ReportJson(const ExtractReport& report, bool showTins) {
    Json json = Json::object();
    json["extract"] = FileNameText(report.extract);
    json["sheet"] = SheetJson(report.sheet);
    json["form"] = OptionalText(report.form);
    json["rule"] = OptionalText(report.rule);
    // A segment rule's message holds fixed words and the extract's file name, no byte of
    // its content: the name is given as the system gives it, as in "extract".
    json["message"] = report.message ? FileNameText(*report.message) : Json(nullptr);
    if (report.hint) json["hint"] = Text(*report.hint);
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
    Row titles = {"severity", "line",   "record", "field", "index", "caption",
                  "code",     "value",  "stored", "reason", "kind", "firstRecord"};
    Columns columns = kCsvColumns;
    if (report.sheet) {
        titles.insert(titles.end(), {"row", "column"});
        columns.insert(columns.end(), {ReportColumn::Row, ReportColumn::Column});
    }
    AppendCsvRow(out, titles);
    if (report.rule) {
        Row failure = {"failure", "", "", "", "", "", "", "", "", FailureText(report),
                       *report.rule, ""};
        failure.resize(titles.size());
        AppendCsvRow(out, failure);
    }
    for (std::size_t i = 0; i < ReportRowCount(report); ++i) {
        AppendCsvRow(out, Cells(ReportRowAt(report, i), columns, showTins, false));
    }
    return out;
}

std::string ReportText(const ExtractReport& report, bool showTins) {
    std::string out = FileLine(report) + "\n" + SummaryLine(report) + "\n";
    if (report.rule) {
        out += "\nRULE " + *report.rule + " FAILED:\n" + CrLfToLf(FailureText(report)) + "\n";
    }
    if (report.sheet && !report.sheet->columns.empty()) {
        AppendTable(out, "COLUMNS (header row " + Number(report.sheet->headerRow) + ")",
                    {"COLUMN", "HEADER", "INDEX", "CAPTION"}, SheetColumnRows(*report.sheet));
    }
    if (report.errorCount > 0) {
        AppendTable(
            out, "ERRORS",
            WithCellTitles({"LINE", "RECORD", "FIELD", "CAPTION", "CODE", "VALUE", "REASON"},
                           report, true),
            TableRows(report, ReportSeverity::Error, WithCells(kErrorColumns, report), showTins,
                      true));
        out += MoreNote(report.errors.size(), report.errorCount);
    }
    if (report.noticeCount > 0) {
        AppendTable(out, "NOTICES",
                    WithCellTitles({"LINE", "RECORD", "FIELD", "CAPTION", "CODE", "VALUE",
                                    "STORED", "KIND"},
                                   report, true),
                    TableRows(report, ReportSeverity::Notice, WithCells(kNoticeColumns, report),
                              showTins, true));
        out += MoreNote(report.notices.size(), report.noticeCount);
    }
    if (!report.totals.empty()) {
        AppendTable(out, "TOTALS", {"INDEX", "CAPTION", "CODE", "SUM", "NONZERO"},
                    TotalRows(report));
    }
    if (report.tinTypes)
        AppendTable(out, "TIN TYPES", {"TYPE", "RECORDS"}, TinTypeRows(*report.tinTypes));
    return out;
}

std::string ReportHtml(const ExtractReport& report, bool showTins) {
    std::string out =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Extract report</title>\n"
        "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
        "td,th{border:1px solid #999;padding:2px 6px;text-align:left}</style>\n"
        "</head>\n<body>\n<h1>Extract report</h1>\n";
    out += "<p>" + Html(FileLine(report)) + "</p>\n<p>" + Html(SummaryLine(report)) +
           "</p>\n";
    if (report.rule) {
        out += "<p>Rule " + Html(*report.rule) + " failed:</p>\n<pre>" +
               Html(CrLfToLf(FailureText(report))) + "</pre>\n";
    }
    if (report.sheet && !report.sheet->columns.empty()) {
        AppendHtmlTable(out, "Columns", {"Column", "Header", "Index", "Caption"},
                        SheetColumnRows(*report.sheet));
    }
    AppendHtmlTable(
        out, "Errors",
        WithCellTitles({"Line", "Record", "Field", "Caption", "Code", "Value", "Reason"}, report,
                       false),
        TableRows(report, ReportSeverity::Error, WithCells(kErrorColumns, report), showTins,
                  false));
    AppendHtmlTable(out, "Notices",
                    WithCellTitles({"Line", "Record", "Field", "Caption", "Code", "Value",
                                    "Stored", "Kind"},
                                   report, false),
                    TableRows(report, ReportSeverity::Notice, WithCells(kNoticeColumns, report),
                              showTins, false));
    AppendHtmlTable(out, "Totals", {"Index", "Caption", "Code", "Sum", "Non-zero records"},
                    TotalRows(report));
    if (report.tinTypes)
        AppendHtmlTable(out, "TIN types", {"Type", "Records"}, TinTypeRows(*report.tinTypes));
    return out + "</body>\n</html>\n";
}

}  // namespace ql
