/*
 * Builds a blank sheet template from a form's entries, where each entry's first character is a
 * type code and the rest is its caption. The captions become either one comma-delimited header
 * line or a workbook sheet's header. For the workbook, each column also gets a format derived from
 * its entry's type code.
 */
#include "sheets/SheetTemplate.h"

#include "values/FieldTypes.h"

namespace ql {

namespace {

// The type table's cell formats in the workbook writer's terms.
constexpr struct {
    CellFormat cell;
    ColumnFormat column;
} kColumnFormats[] = {
    {CellFormat::General, ColumnFormat::General},
    {CellFormat::Text, ColumnFormat::Text},
    {CellFormat::Date, ColumnFormat::Date},
    {CellFormat::TwoDecimals, ColumnFormat::TwoDecimals},
};

// Drops the type code; an empty entry gives an empty caption instead of throwing from substr.
std::string CaptionOf(const std::string& entry) {
    return entry.empty() ? std::string() : entry.substr(1);
}

}  // namespace

// A cell format with no row in the table falls back to General.
ColumnFormat ColumnFormatOf(char code) {
    const CellFormat cell = CellFormatOf(code);
    for (const auto& format : kColumnFormats) {
        if (format.cell == cell) return format.column;
    }
    return ColumnFormat::General;
}

std::string DelimitedCell(std::string_view text, char delimiter) {
    const bool quoted =
        text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos;
    if (!quoted) return std::string(text);
    std::string cell = "\"";
    for (const char ch : text) {
        cell += ch;
        if (ch == '"') cell += '"';
    }
    return cell + '"';
}

std::string DelimitedLine(const std::vector<std::string>& cells, char delimiter) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += delimiter;
        line += DelimitedCell(cells[i], delimiter);
    }
    // Every line ends with CRLF, including one built from no cells.
    return line + "\r\n";
}

std::string SheetTemplateCsv(const std::vector<std::string>& entries) {
    std::vector<std::string> captions;
    for (const std::string& entry : entries) captions.push_back(CaptionOf(entry));
    return DelimitedLine(captions, ',');
}

WorkbookSheet SheetTemplateWorkbook(std::string_view formName,
                                    const std::vector<std::string>& entries) {
    WorkbookSheet sheet;
    sheet.name = std::string(formName);
    for (const std::string& entry : entries) {
        sheet.header.push_back(CaptionOf(entry));
        // An empty entry has no type code, so it takes the column format of code '$'.
        sheet.formats.push_back(ColumnFormatOf(entry.empty() ? '$' : entry.front()));
    }
    return sheet;
}

}  // namespace ql
