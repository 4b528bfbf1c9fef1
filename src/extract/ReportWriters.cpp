// The extract report as JSON, CSV, plain text and HTML.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "extract/DisplayBytes.h"
#include "extract/ExtractReport.h"
#include "extract/Failure.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

using Json = nlohmann::ordered_json;

// A report's text, handed to its sink in pieces of about kPieceSize bytes. Written into a
// buffer of its own: most pieces are a few bytes.
class Pieces {
public:
    explicit Pieces(const ReportSink& sink)
        : sink_(sink), buffer_(std::make_unique<char[]>(kBufferSize)) {}
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;

    [[gnu::always_inline]] Pieces& operator+=(std::string_view text) {
        if (text.empty()) return *this;
        if (text.size() > kBufferSize - used_) [[unlikely]] {
            Flush();
            if (text.size() > kBufferSize) {
                sink_(text);
                return *this;
            }
        }
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        Added(text.size());
        return *this;
    }
    [[gnu::always_inline]] Pieces& operator+=(char ch) {
        if (used_ == kBufferSize) [[unlikely]] Flush();
        buffer_[used_] = ch;
        Added(1);
        return *this;
    }
    void append(std::size_t count, char ch) {
        for (; count > 0; --count) *this += ch;
    }
    void Flush() {
        if (used_ == 0) return;
        sink_(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
    // Room for `bytes` more, at most kMostRoom: written there, they count from Use(end).
    [[gnu::always_inline]] char* Room(std::size_t bytes) {
        if (bytes > kBufferSize - used_) [[unlikely]] Flush();
        return buffer_.get() + used_;
    }
    [[gnu::always_inline]] void Use(char* end) {
        Added(static_cast<std::size_t>(end - (buffer_.get() + used_)));
    }
    static constexpr std::size_t kMostRoom = std::size_t{1} << 16;

private:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    static constexpr std::size_t kBufferSize = kPieceSize + kMostRoom;

    // The next `bytes` of the buffer hold text; a full piece goes to the sink.
    [[gnu::always_inline]] void Added(std::size_t bytes) {
        used_ += bytes;
        if (used_ >= kPieceSize) Flush();
    }

    const ReportSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

Json Text(std::string_view bytes) {
    return Latin1ToUtf8(bytes);
}

// A file name as the system gives it: UTF-8 (a name that is not is read as Windows-1252),
// so that a reader of the JSON can open the file it names.
Json FileNameText(std::string_view name) {
    return DisplayUtf8(name);
}

Json OptionalText(const std::optional<std::string>& bytes) {
    return bytes ? Text(*bytes) : Json(nullptr);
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

Json TotalsJson(const ExtractReport& report) {
    Json totals = Json::array();
    for (const ReportTotal& total : report.totals) {
        Json object = Json::object();
        object["index"] = total.index;
        object["caption"] = Text(total.caption);
        object["code"] = std::string(1, total.code);
        object["sum"] = TotalText(total);
        object["nonzero"] = total.nonzero;
        if (!total.control.empty()) {
            object["control"] = Text(total.control);
            object["difference"] = ControlDifferenceText(total);
        }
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

// Whether none of eight bytes needs more than a copy into a JSON string: none is below
// 0x20, a quote, a backslash or above 0x7F. Some that do not are taken for ones that do.
bool CopiedAsItIs(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto anyZero = [](std::uint64_t v) { return (v - kOnes) & ~v; };
    const std::uint64_t special = word | ((word - kOnes * 0x20) & ~word) |
                                  anyZero(word ^ (kOnes * '"')) | anyZero(word ^ (kOnes * '\\'));
    return (special & kHigh) == 0;
}

// The characters of a JSON string as Json::dump writes them: quotes, backslashes and
// control characters escaped, every other character as it is, in UTF-8. The text is
// UTF-8, or Latin-1 bytes, each the character of the same code. `to` has room for six
// bytes a byte ("\u001f"); returns the end of what was written.
char* WriteJsonChars(char* to, std::string_view text, bool latin1) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char* in = text.data();
    const char* const end = in + text.size();
    for (; in != end; ++in) {
        // Most text is copied as it is, eight bytes at a time.
        while (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            if (!CopiedAsItIs(word)) break;
            std::memcpy(to, &word, 8);
            to += 8;
            in += 8;
        }
        if (in == end) break;
        const char ch = *in;
        const auto byte = static_cast<unsigned char>(ch);
        const bool wide = latin1 && byte >= 0x80;
        if (byte >= 0x20 && byte != '"' && byte != '\\' && !wide) [[likely]] {
            *to++ = ch;
            continue;
        }
        if (wide) {
            *to++ = static_cast<char>(0xC0 | (byte >> 6));
            *to++ = static_cast<char>(0x80 | (byte & 0x3F));
            continue;
        }
        *to++ = '\\';
        switch (byte) {
            case '"': *to++ = '"'; break;
            case '\\': *to++ = '\\'; break;
            case '\b': *to++ = 'b'; break;
            case '\f': *to++ = 'f'; break;
            case '\n': *to++ = 'n'; break;
            case '\r': *to++ = 'r'; break;
            case '\t': *to++ = 't'; break;
            default: {
                const char escaped[] = {'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
                std::memcpy(to, escaped, sizeof escaped);
                to += sizeof escaped;
            }
        }
    }
    return to;
}

// Where a row's text goes when its longest form fits at once: straight into room taken
// before, with no test of the room left on the way.
class RoomTaken {
public:
    explicit RoomTaken(char* at) : at_(at) {}
    char* Room(std::size_t /*bytes*/) const { return at_; }
    void Use(char* end) { at_ = end; }
    char* End() const { return at_; }

private:
    char* at_;
};

template <typename Out>
void Put(Out& out, std::string_view text) {
    char* const to = out.Room(text.size());
    std::memcpy(to, text.data(), text.size());
    out.Use(to + text.size());
}

template <typename Out>
void PutNumber(Out& out, std::size_t number) {
    constexpr std::size_t kDigits = 20;
    char* const to = out.Room(kDigits);
    out.Use(std::to_chars(to, to + kDigits, number).ptr);
}

// A text as the characters of a JSON string, in parts that fit the room a writer gives.
template <typename Out>
void PutJsonChars(Out& out, std::string_view text, bool latin1) {
    constexpr std::size_t kPart = Pieces::kMostRoom / 6;
    for (std::size_t from = 0; from < text.size(); from += kPart) {
        const std::string_view part = text.substr(from, kPart);
        out.Use(WriteJsonChars(out.Room(6 * part.size()), part, latin1));
    }
}

// A value as JSON shows it: its bytes as characters, masked unless TINs are shown, and
// shortened when long.
template <typename Out>
void PutShown(Out& out, std::string_view text, std::size_t omitted, char code, bool showTins) {
    const ShortValue shortened = Shorten(text);
    if (showTins || !IsMaskedCode(code)) {
        PutJsonChars(out, shortened.head, true);
    } else {
        PutJsonChars(out, MaskTin(shortened.head), true);
    }
    if (omitted + shortened.omitted != 0) {
        PutJsonChars(out, OmittedNote(omitted + shortened.omitted), false);
    }
}

// The caption and code members of the rows of one list, with the text around them, written
// once for each caption and code: a list's rows share a few.
class CaptionMembers {
public:
    // Longer captions are written with each row.
    static constexpr std::size_t kLongestCaption = 1024;

    std::string_view Of(const ReportRow& row) {
        const std::uint32_t caption = row.entry->caption;  // the list's place of its text
        if (caption >= written_.size()) written_.resize(caption + 1);
        Written& written = written_[caption];
        if (!written.used || written.code != row.entry->code) {
            written = {row.entry->code, true, Render(row)};
        }
        return written.text;
    }

private:
    struct Written {
        char code = '\0';
        bool used = false;
        std::string text;
    };

    static std::string Render(const ReportRow& row) {
        const std::string_view caption = row.Caption();
        // The member names and punctuation take 57 bytes, a code 6 at most.
        std::string text(6 * caption.size() + 96, '\0');
        RoomTaken room(text.data());
        Put(room, ",\n      \"caption\": \"");
        PutJsonChars(room, caption, true);
        Put(room, "\",\n      \"code\": \"");
        PutJsonChars(room, std::string_view(&row.entry->code, 1), true);
        Put(room, "\",\n      \"value\": \"");
        text.resize(static_cast<std::size_t>(room.End() - text.data()));
        return text;
    }

    std::vector<Written> written_;  // by caption
};

// One row of the report's errors or notices as an object in its array, after `before`,
// written as Json::dump(2) writes it there, without making the object first.
template <typename Out>
void PutRowJson(Out& out, std::string_view before, const ReportRow& row, bool showTins,
                CaptionMembers& captions) {
    const ReportEntry& entry = *row.entry;
    Put(out, before);
    Put(out, "{\n      \"record\": ");
    PutNumber(out, entry.record);
    Put(out, ",\n      \"field\": ");
    PutNumber(out, entry.position);
    Put(out, ",\n      \"line\": ");
    PutNumber(out, entry.line);
    Put(out, ",\n      \"index\": ");
    PutNumber(out, entry.index);
    if (row.Caption().size() <= CaptionMembers::kLongestCaption) {
        Put(out, captions.Of(row));
    } else {
        Put(out, ",\n      \"caption\": \"");
        PutJsonChars(out, row.Caption(), true);
        Put(out, "\",\n      \"code\": \"");
        PutJsonChars(out, std::string_view(&entry.code, 1), true);
        Put(out, "\",\n      \"value\": \"");
    }
    PutShown(out, row.Value(), entry.valueOmitted, entry.code, showTins);
    if (entry.row != 0) {
        Put(out, "\",\n      \"row\": ");
        PutNumber(out, entry.row);
        Put(out, ",\n      \"column\": \"");
        PutJsonChars(out, row.Column(), false);
        Put(out, "\"");
    } else {
        Put(out, "\",\n      \"row\": null,\n      \"column\": null");
    }
    if (!row.IsNotice()) {
        Put(out, ",\n      \"reason\": \"");
        PutJsonChars(out, row.Reason(), true);
        Put(out, "\"");
    } else {
        Put(out, ",\n      \"stored\": \"");
        PutShown(out, row.Stored(), entry.storedOmitted, entry.code, showTins);
        Put(out, "\",\n      \"kind\": \"");
        Put(out, NoticeKindName(entry.kind));  // letters and "-"
        Put(out, "\"");
        if (entry.kind == NoticeKind::DuplicateTin) {
            Put(out, ",\n      \"firstRecord\": ");
            PutNumber(out, entry.firstRecord);
        }
    }
    Put(out, "\n    }");
}

// A row, at once into room taken for its longest form when that fits (as a row's does
// unless a text of it is very long), else piece by piece.
void AppendRowJson(Pieces& out, std::string_view before, const ReportRow& row, bool showTins,
                   CaptionMembers& captions) {
    // The member names, numbers, punctuation, the kind and two notes of omitted bytes take
    // about 450 bytes at most.
    constexpr std::size_t kFixedRoom = 1024;
    const std::size_t texts = row.Caption().size() + row.Value().size() + row.Stored().size() +
                              row.Reason().size() + row.Column().size();
    if (texts < (Pieces::kMostRoom - kFixedRoom) / 6) {
        RoomTaken room(out.Room(kFixedRoom + 6 * texts));
        PutRowJson(room, before, row, showTins, captions);
        out.Use(room.End());
    } else {
        PutRowJson(out, before, row, showTins, captions);
    }
}

// A JSON object written as Json::dump(2) writes it, one member at a time.
class JsonObjectWriter {
public:
    explicit JsonObjectWriter(Pieces& out) : out_(out) { out_ += '{'; }

    void Member(std::string_view key, const Json& value) {
        BeginMember(key);
        AppendIndented(value.dump(static_cast<int>(kIndent)), kIndent);
    }
    // The rows [first, end) of the report as an array.
    void RowsMember(std::string_view key, const ExtractReport& report, std::size_t first,
                    std::size_t end, bool showTins) {
        BeginMember(key);
        if (first == end) {
            out_ += "[]";
            return;
        }
        out_ += "[\n";
        CaptionMembers captions;
        for (std::size_t at = first; at < end; ++at) {
            AppendRowJson(out_, at > first ? ",\n    " : "    ", ReportRowAt(report, at), showTins,
                          captions);
        }
        out_ += '\n';
        out_.append(kIndent, ' ');
        out_ += ']';
    }
    void Finish() {
        out_ += members_ == 0 ? "}\n" : "\n}\n";
        out_.Flush();
    }

private:
    static constexpr std::size_t kIndent = 2;

    void BeginMember(std::string_view key) {
        out_ += members_++ == 0 ? "\n" : ",\n";
        out_.append(kIndent, ' ');
        out_ += Json(key).dump();
        out_ += ": ";
    }
    // A dumped value set in at a depth: every line after its first indented by `depth`.
    void AppendIndented(std::string_view dumped, std::size_t depth) {
        std::size_t from = 0;
        for (std::size_t end = dumped.find('\n'); end != std::string_view::npos;
             end = dumped.find('\n', from)) {
            out_ += dumped.substr(from, end + 1 - from);
            out_.append(depth, ' ');
            from = end + 1;
        }
        out_ += dumped.substr(from);
    }

    Pieces& out_;
    std::size_t members_ = 0;
};

// ---- CSV (RFC 4180: CR LF line ends, fields quoted when they need it)

// A spreadsheet takes a cell that begins with one of these for a formula.
bool LooksLikeFormula(std::string_view field) {
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

void AppendCsvField(Pieces& out, std::string_view field) {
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

void AppendCsvRow(Pieces& out, const std::vector<std::string>& fields) {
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

// The rows of a table: how many, and each one's cells.
struct TableRows {
    std::size_t count = 0;
    std::function<Row(std::size_t)> at;
};

TableRows RowsOf(const std::vector<Row>& rows) {
    return {rows.size(), [&rows](std::size_t at) { return rows[at]; }};
}

// Measures the rows, then writes them: a table of many rows is never held whole.
void AppendTable(Pieces& out, std::string_view title, const Row& header, const TableRows& rows) {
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
    for (std::size_t at = 0; at < rows.count; ++at) measure(rows.at(at));
    std::string line;
    auto append = [&out, &widths, &line](const Row& row) {
        line.clear();
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line.append(widths[i] - std::min(row[i].size(), widths[i]) + 2, ' ');
        }
        out += line;
        out += '\n';
    };
    append(header);
    for (std::size_t at = 0; at < rows.count; ++at) append(rows.at(at));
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

// A number as the tables write them: digits with a sign and a decimal point at most.
bool IsNumberCell(std::string_view cell) {
    if (!cell.empty() && cell.front() == '-') cell.remove_prefix(1);
    if (cell.empty()) return false;
    bool point = false;
    for (const char ch : cell) {
        if (ch == '.' && !point) {
            point = true;
        } else if (ch < '0' || ch > '9') {
            return false;
        }
    }
    return cell.front() != '.' && cell.back() != '.';
}

// A cell's text with its leading and trailing blanks shown as marks a reader can see.
std::string HtmlCell(std::string_view cell) {
    const std::string_view kBlank = "<span class=\"blank\" title=\"blank\">&#x2423;</span>";
    std::size_t lead = 0;
    while (lead < cell.size() && cell[lead] == ' ') ++lead;
    std::size_t trail = 0;
    while (trail < cell.size() - lead && cell[cell.size() - 1 - trail] == ' ') ++trail;
    std::string out;
    for (std::size_t i = 0; i < lead; ++i) out += kBlank;
    out += Html(cell.substr(lead, cell.size() - lead - trail));
    for (std::size_t i = 0; i < trail; ++i) out += kBlank;
    return out;
}

void AppendHtmlTable(Pieces& out, std::string_view title, const Row& header,
                     const TableRows& rows) {
    out += "<h2>" + Html(title) + "</h2>\n<table>\n<tr>";
    for (const std::string& cell : header) out += "<th>" + Html(cell) + "</th>";
    out += "</tr>\n";
    for (std::size_t at = 0; at < rows.count; ++at) {
        out += "<tr>";
        for (const std::string& cell : rows.at(at)) {
            out += IsNumberCell(cell) ? "<td class=\"n\">" : "<td>";
            out += HtmlCell(cell) + "</td>";
        }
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

std::string KindText(const ReportEntry& notice) {
    std::string kind(NoticeKindName(notice.kind));
    if (notice.kind == NoticeKind::DuplicateTin)
        kind += " (record " + Number(notice.firstRecord) + ")";
    return kind;
}

std::string NoticeCell(const ReportRow& row, ReportColumn column, bool showTins) {
    const ReportEntry& notice = *row.entry;
    switch (column) {
        case ReportColumn::Stored:
            return ShownValue(row.Stored(), notice.storedOmitted, notice.code, showTins);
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

std::string ErrorCell(const ReportRow& row, ReportColumn column) {
    switch (column) {
        case ReportColumn::Reason:
        case ReportColumn::ReasonOrKind:
            return std::string(row.Reason());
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

// A sheet's cell may hold a line break (an error at its cell): the text report shows it
// as "\n" or "\r", so that each of its rows stays on one line.
std::string QuotedOnOneLine(std::string_view value) {
    std::string quoted = "\"";
    for (const char ch : value) {
        if (ch == '\n') {
            quoted += "\\n";
        } else if (ch == '\r') {
            quoted += "\\r";
        } else {
            quoted += ch;
        }
    }
    return quoted + "\"";
}

Row Cells(const ReportRow& row, const Columns& columns, bool showTins, bool quoteValues) {
    Row cells;
    cells.reserve(columns.size());
    for (const ReportColumn column : columns) {
        std::string cell = ReportCell(row, column, showTins);
        cells.push_back(quoteValues && IsQuotedInText(column) ? QuotedOnOneLine(cell)
                                                              : std::move(cell));
    }
    return cells;
}

// The rows of one severity, each as the cells of `columns`, made when asked.
TableRows ProblemRows(const ExtractReport& report, ReportSeverity severity,
                      const Columns& columns, bool showTins, bool quoteValues) {
    const bool notices = severity == ReportSeverity::Notice;
    const std::size_t first = notices ? report.errors.size() : 0;
    return {notices ? report.notices.size() : report.errors.size(),
            [&report, first, columns, showTins, quoteValues](std::size_t at) {
                return Cells(ReportRowAt(report, first + at), columns, showTins, quoteValues);
            }};
}

std::vector<Row> TotalRows(const ExtractReport& report) {
    const bool reconciled = HasControlTotals(report);
    std::vector<Row> rows;
    for (const ReportTotal& t : report.totals) {
        rows.push_back(
            {Number(t.index), t.caption, std::string(1, t.code), TotalText(t), Number(t.nonzero)});
        if (reconciled) {
            rows.back().push_back(t.control);
            rows.back().push_back(ControlDifferenceText(t));
        }
    }
    return rows;
}

// The totals' header, with the reconciliation's two columns when the user typed any.
Row TotalHeader(const ExtractReport& report, Row header) {
    if (!HasControlTotals(report)) return header;
    const bool upper = header.front() == "INDEX";
    header.push_back(upper ? "CONTROL" : "Control total");
    header.push_back(upper ? "DIFFERENCE" : "Difference");
    return header;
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
        shown.list = &report.errors;
        shown.entry = &report.errors.Entry(row);
        return shown;
    }
    shown.severity = ReportSeverity::Notice;
    shown.list = &report.notices;
    shown.entry = &report.notices.Entry(row - report.errors.size());
    return shown;
}

std::string_view ReportKindOf(const ReportRow& row) {
    return row.IsNotice() ? NoticeKindName(row.entry->kind) : std::string_view();
}

std::string ReportCell(const ReportRow& row, ReportColumn column, bool showTins) {
    const ReportEntry& entry = *row.entry;
    switch (column) {
        case ReportColumn::Severity:
            return row.IsNotice() ? "notice" : "error";
        case ReportColumn::Line:
            return Number(entry.line);
        case ReportColumn::Record:
            return Number(entry.record);
        case ReportColumn::Field:
            return Number(entry.position);
        case ReportColumn::Index:
            return Number(entry.index);
        case ReportColumn::Caption:
            return std::string(row.Caption());
        case ReportColumn::Code:
            return std::string(1, entry.code);
        case ReportColumn::Value:
            return ShownValue(row.Value(), entry.valueOmitted, entry.code, showTins);
        case ReportColumn::Row:
            return entry.row != 0 ? Number(entry.row) : std::string();
        case ReportColumn::Column:
            return std::string(row.Column());
        default:
            return row.IsNotice() ? NoticeCell(row, column, showTins) : ErrorCell(row, column);
    }
}

std::string ReportSummary(const ExtractReport& report) {
    return SummaryLine(report);
}

void WriteReportJson(const ExtractReport& report, bool showTins, const ReportSink& sink) {
    // Written member by member, each row's object dumped on its own and set in at its
    // depth, as one dump of the whole report would write it: no second copy of the
    // report in memory.
    Pieces out(sink);
    JsonObjectWriter json(out);
    json.Member("extract", FileNameText(report.extract));
    json.Member("sheet", SheetJson(report.sheet));
    json.Member("form", OptionalText(report.form));
    json.Member("rule", OptionalText(report.rule));
    // A segment rule's message holds fixed words and the extract's file name, no byte of
    // its content: the name is given as the system gives it, as in "extract".
    json.Member("message", report.message ? FileNameText(*report.message) : Json(nullptr));
    if (report.hint) json.Member("hint", Text(*report.hint));
    json.Member("records", report.records);
    json.Member("errorCount", report.errorCount);
    json.Member("noticeCount", report.noticeCount);
    const std::size_t errors = report.errors.size();
    json.RowsMember("errors", report, 0, errors, showTins);
    json.RowsMember("notices", report, errors, ReportRowCount(report), showTins);
    json.Member("totals", TotalsJson(report));
    if (report.tinTypes) json.Member("tinTypes", TinTypesJson(*report.tinTypes));
    json.Finish();
}

void WriteReportCsv(const ExtractReport& report, bool showTins, const ReportSink& sink) {
    Pieces out(sink);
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
    out.Flush();
}

void WriteReportText(const ExtractReport& report, bool showTins, const ReportSink& sink) {
    Pieces out(sink);
    out += FileLine(report) + "\n" + SummaryLine(report) + "\n";
    if (report.rule) {
        out += "\nRULE " + *report.rule + " FAILED:\n" + CrLfToLf(FailureText(report)) + "\n";
    }
    if (report.sheet && !report.sheet->columns.empty()) {
        AppendTable(out, "COLUMNS (header row " + Number(report.sheet->headerRow) + ")",
                    {"COLUMN", "HEADER", "INDEX", "CAPTION"},
                    RowsOf(SheetColumnRows(*report.sheet)));
    }
    if (report.errorCount > 0) {
        AppendTable(
            out, "ERRORS",
            WithCellTitles({"LINE", "RECORD", "FIELD", "CAPTION", "CODE", "VALUE", "REASON"},
                           report, true),
            ProblemRows(report, ReportSeverity::Error, WithCells(kErrorColumns, report),
                        showTins, true));
        out += MoreNote(report.errors.size(), report.errorCount);
    }
    if (report.noticeCount > 0) {
        AppendTable(out, "NOTICES",
                    WithCellTitles({"LINE", "RECORD", "FIELD", "CAPTION", "CODE", "VALUE",
                                    "STORED", "KIND"},
                                   report, true),
                    ProblemRows(report, ReportSeverity::Notice,
                                WithCells(kNoticeColumns, report), showTins, true));
        out += MoreNote(report.notices.size(), report.noticeCount);
    }
    if (!report.totals.empty()) {
        AppendTable(out, "TOTALS",
                    TotalHeader(report, {"INDEX", "CAPTION", "CODE", "SUM", "NONZERO"}),
                    RowsOf(TotalRows(report)));
    }
    if (report.tinTypes)
        AppendTable(out, "TIN TYPES", {"TYPE", "RECORDS"}, RowsOf(TinTypeRows(*report.tinTypes)));
    out.Flush();
}

void WriteReportHtml(const ExtractReport& report, bool showTins, const ReportSink& sink) {
    Pieces out(sink);
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>Extract report</title>\n"
           "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
           "td,th{border:1px solid #999;padding:2px 6px;text-align:left}"
           "td.n{text-align:right}.blank{color:#999}</style>\n"
           "</head>\n<body>\n<h1>Extract report</h1>\n";
    out += "<p>" + Html(FileLine(report)) + "</p>\n<p>" + Html(SummaryLine(report)) +
           "</p>\n";
    if (report.rule) {
        out += "<p>Rule " + Html(*report.rule) + " failed:</p>\n<pre>" +
               Html(CrLfToLf(FailureText(report))) + "</pre>\n";
    }
    if (report.sheet && !report.sheet->columns.empty()) {
        AppendHtmlTable(out, "Columns", {"Column", "Header", "Index", "Caption"},
                        RowsOf(SheetColumnRows(*report.sheet)));
    }
    AppendHtmlTable(
        out, "Errors",
        WithCellTitles({"Line", "Record", "Field", "Caption", "Code", "Value", "Reason"}, report,
                       false),
        ProblemRows(report, ReportSeverity::Error, WithCells(kErrorColumns, report), showTins,
                    false));
    AppendHtmlTable(out, "Notices",
                    WithCellTitles({"Line", "Record", "Field", "Caption", "Code", "Value",
                                    "Stored", "Kind"},
                                   report, false),
                    ProblemRows(report, ReportSeverity::Notice, WithCells(kNoticeColumns, report),
                                showTins, false));
    AppendHtmlTable(out, "Totals",
                    TotalHeader(report, {"Index", "Caption", "Code", "Sum", "Non-zero records"}),
                    RowsOf(TotalRows(report)));
    if (report.tinTypes)
        AppendHtmlTable(out, "TIN types", {"Type", "Records"},
                        RowsOf(TinTypeRows(*report.tinTypes)));
    out += "</body>\n</html>\n";
    out.Flush();
}

namespace {

std::string Whole(ReportWriter write, const ExtractReport& report, bool showTins) {
    std::string text;
    write(report, showTins, [&text](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace

std::string ReportJson(const ExtractReport& report, bool showTins) {
    return Whole(WriteReportJson, report, showTins);
}

std::string ReportCsv(const ExtractReport& report, bool showTins) {
    return Whole(WriteReportCsv, report, showTins);
}

std::string ReportText(const ExtractReport& report, bool showTins) {
    return Whole(WriteReportText, report, showTins);
}

std::string ReportHtml(const ExtractReport& report, bool showTins) {
    return Whole(WriteReportHtml, report, showTins);
}

void SaveReport(IFileSystem& files, const std::string& path, const std::string& model,
                ReportWriter write, const ExtractReport& report, bool showTins,
                const std::function<void()>& made) {
    const std::unique_ptr<IPendingFile> file = files.BeginFileWithRightsOf(path, model);
    if (!file) {
        const std::string whole = Whole(write, report, showTins);
        if (made) made();
        files.ReplaceFileWithRightsOf(path, whole, model);
        return;
    }
    bool written = true;
    write(report, showTins, [&file, &written](std::string_view piece) {
        written = written && file->Write(piece);
    });
    if (!written) throw Failure("Stream write error", file->WriteFailureDetail());
    if (made) made();
    file->Commit();
}

}  // namespace ql
