/*
 * Turns a parsed data extract into a spreadsheet with the same values, either as delimited text in
 * a chosen encoding or as workbook content with typed cells. ReadExtractRecords splits the extract
 * into its form, its selected catalogue indices and its records. PlaceSheet sets the header texts
 * and the column and row where each field and record lands. DelimitedSheet and WorkbookOfExtract
 * then fill those positions with the extract's bytes, converting Windows-1252 to UTF-8 where the
 * output needs it. Each of them recomputes ColumnOrder from the layout's seed, and the order must
 * come out the same every time so that the reported placement matches the cells written.
 */
#include "SheetFromExtract.h"
#include "Random.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <system_error>

#include "catalogue/uSchema.h"
#include "sheets/SheetTemplate.h"
#include "sheets/TextDecoding.h"

namespace ql::bench {

namespace {

// UTF-8 text (characters of the Basic Multilingual Plane only) as UTF-16LE bytes.
std::string Utf8ToUtf16Le(std::string_view text) {
    // Decodes one- to three-byte UTF-8 sequences and writes each code point as two bytes, low byte
    // first; a lead byte below 0xC0 passes through as one code unit. Continuation bytes are read
    // without a bounds check, so the input must be complete UTF-8. Example: C3 89 gives ch = 0x03,
    // then (0x03 << 6) | 0x09 = 0xC9, written as C9 00.
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t ch = lead;
        std::size_t length = 1;
        if (lead >= 0xE0) {
            ch = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            ch = lead & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length; ++k) {
            ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        out += static_cast<char>(ch & 0xFF);
        out += static_cast<char>(ch >> 8);
    }
    return out;
}

// A header that reads as the caption once letter case and punctuation are set aside.
std::string HeaderVariant(const std::string& caption, std::size_t variant) {
    std::string header = caption;
    // The caller passes the column number as the variant, so the four forms cycle across columns:
    // column 5 gets form 1, and column 8 gets form 0, which leaves the caption unchanged. Only
    // ASCII letters change case.
    switch (variant % 4) {
        case 1:  // SOCIAL_SECURITY_NUMBER
            for (char& ch : header) {
                ch = ch == ' ' ? '_' : static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
            }
            break;
        case 2:  // social security number, with a blank at the end
            for (char& ch : header) {
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
            }
            header += ' ';
            break;
        case 3:  // Social-security-number
            std::replace(header.begin(), header.end(), ' ', '-');
            break;
        default:
            break;
    }
    return header;
}

// What an extra column holds in a row: other data of the user's, also outside ASCII.
std::string ExtraValue(std::size_t extra, std::size_t record) {
    // Held as Windows-1252 bytes like the extract's values, so it goes through the same
    // conversion; extra counts from 1.
    return "NOTE \xC9T\xC9 " + std::to_string(extra) + "." + std::to_string(record);
}

// One blank row is left after every fifth record.
constexpr std::size_t kBlankRowEvery = 5;

// The cells of record `record` (from 1) in column order, as the extract's bytes; the
// extra columns are those past the fields.
std::vector<std::string> RowBytes(const ExtractRecords& extract,
                                  const std::vector<std::size_t>& order, std::size_t record) {
    std::vector<std::string> cells;
    cells.reserve(order.size());
    const std::vector<std::string>& values = extract.records[record - 1];
    for (const std::size_t slot : order) {
        // Slots below the record's value count index its values; higher slots are extra columns,
        // numbered from 1 for ExtraValue.
        cells.push_back(slot < values.size() ? values[slot]
                                             : ExtraValue(slot - values.size() + 1, record));
    }
    return cells;
}

// The slots in column order: 0 .. selected-1 are the fields, the rest the extra columns.
std::vector<std::size_t> ColumnOrder(const ExtractRecords& extract, const SheetLayout& layout) {
    // The order is the identity when not shuffled. Otherwise it is a Fisher–Yates shuffle driven
    // by a Random seeded with layout.seed, so a given seed and column count always give the same
    // order.
    std::vector<std::size_t> order(extract.selected.size() + layout.extraColumns);
    std::iota(order.begin(), order.end(), 0);
    if (layout.shuffled) {
        Random random(layout.seed);
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[random.Below(i)]);
    }
    return order;
}

bool IsDateText(const std::string& value) {
    // Only eight digits, read as MMDDYYYY, count as a date. The tests run left to right, so
    // days[month - 1] is indexed only after the month is known to be 1 to 12. Leap years follow
    // the Gregorian rule: 02292000 passes and 02292100 fails, and years before 1901 fail.
    if (value.size() != 8 ||
        !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return false;
    }
    const int month = std::stoi(value.substr(0, 2));
    const int day = std::stoi(value.substr(2, 2));
    const int year = std::stoi(value.substr(4));
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1901 && month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

bool IsShortestNumber(const std::string& value) {
    double number = 0;
    const char* end = value.data() + value.size();
    // The whole text must parse as a double; the comma in 1,234 leaves ptr short of end, so it
    // fails. The shortest fixed-notation form is then printed and compared: 12.5 passes, but
    // 12.50, 007 and 1e3 fail because they print as 12.5, 7 and 1000.
    const auto read = std::from_chars(value.data(), end, number);
    if (read.ec != std::errc() || read.ptr != end) return false;
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    return written.ec == std::errc() && std::string_view(buffer, written.ptr - buffer) == value;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte becomes one code point of one to three UTF-8 bytes, so the reserve is only a lower
    // bound.
    for (const char byte : bytes) AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(byte)));
    return out;
}

ExtractRecords ReadExtractRecords(std::string_view extract) {
    ExtractRecords records;
    std::vector<std::string_view> lines;
    // Splits on CR LF. A final line without CR LF is kept, and a CR LF at the very end adds no
    // empty line.
    for (std::size_t at = 0; at < extract.size();) {
        const std::size_t end = extract.find("\r\n", at);
        lines.push_back(extract.substr(at, end - at));
        at = end == std::string_view::npos ? extract.size() : end + 2;
    }
    // Skips the "FORM " and "KEY " prefixes. The KEY text is a three-digit field count followed by
    // one bit per field, and each '1' adds its index, so selected comes out ascending.
    records.form = std::string(lines.at(0).substr(5));
    const std::string_view key = lines.at(1).substr(4);
    records.formFields = static_cast<std::size_t>(std::stoi(std::string(key.substr(0, 3))));
    for (std::size_t i = 0; i < records.formFields; ++i) {
        if (key[3 + i] == '1') records.selected.push_back(i);
    }
    const std::size_t width = records.selected.size();
    // Records start after the BEGIN DATA line at index 2 and take width lines each. Each group
    // needs at least one line after it, which keeps the END DATA line out: with two fields and
    // three records, the ten lines give groups at 3, 5 and 7, and 9 stops the loop.
    for (std::size_t line = 3; line + width < lines.size(); line += width) {
        std::vector<std::string> values;
        for (std::size_t k = 0; k < width; ++k) values.emplace_back(lines[line + k]);
        records.records.push_back(std::move(values));
    }
    return records;
}

SheetPlacement PlaceSheet(const ExtractRecords& extract, const SheetLayout& layout) {
    SheetPlacement placement;
    // The extract's form must be in the catalogue, since FindFormIndex's result is used directly.
    const std::vector<std::string> fields = FormFields(*FindFormIndex(extract.form));
    const std::vector<std::size_t> order = ColumnOrder(extract, layout);
    // Fields that are not placed keep column 0; placed columns are numbered from 1.
    placement.columnOfField.assign(fields.size(), 0);
    for (std::size_t column = 1; column <= order.size(); ++column) {
        const std::size_t slot = order[column - 1];
        if (slot < extract.selected.size()) {
            const std::size_t index = extract.selected[slot];
            placement.columnOfField[index] = column;
            const std::string caption = fields[index].substr(1);
            // renamedHeaders takes precedence over headerVariants, and a variant is chosen by the
            // column number. Extra columns are named by their own number, counted from 1.
            placement.header.push_back(layout.renamedHeaders   ? "Data " + std::to_string(column)
                                       : layout.headerVariants ? HeaderVariant(caption, column)
                                                               : caption);
        } else {
            placement.header.push_back("Internal note " +
                                       std::to_string(slot - extract.selected.size() + 1));
        }
    }
    // With blankRows, row 1 is left blank, the header moves to row 2, and a blank row comes before
    // every fifth record: records 1 to 4 land on rows 3 to 6, and record 5 on row 8.
    std::size_t row = layout.blankRows ? 2 : 1;
    placement.headerRow = row;
    for (std::size_t record = 1; record <= extract.records.size(); ++record) {
        row += layout.blankRows && record % kBlankRowEvery == 0 ? 2 : 1;
        placement.rowOfRecord.push_back(row);
    }
    return placement;
}

std::string DelimitedSheet(const ExtractRecords& extract, const SheetLayout& layout,
                           SheetPlacement* placement) {
    const SheetPlacement placed = PlaceSheet(extract, layout);
    const std::vector<std::size_t> order = ColumnOrder(extract, layout);
    // Every encoding except Windows1252 converts each cell, the header included, to UTF-8 before
    // the line is delimited; the UTF-16 form is then made from that UTF-8.
    const bool recoded = layout.encoding != TextEncoding::Windows1252;
    std::string text;
    std::size_t row = 1;
    // row is the number of the next line to write. The loop pads with empty CR LF lines up to the
    // target row, and each delimited line then advances row by one.
    const auto appendRow = [&](std::size_t rowNumber, const std::vector<std::string>& cells) {
        for (; row < rowNumber; ++row) text += "\r\n";
        std::vector<std::string> shown;
        for (const std::string& cell : cells)
            shown.push_back(recoded ? Windows1252ToUtf8(cell) : cell);
        text += DelimitedLine(shown, layout.delimiter);
        ++row;
    };
    appendRow(placed.headerRow, placed.header);
    for (std::size_t record = 1; record <= extract.records.size(); ++record) {
        appendRow(placed.rowOfRecord[record - 1], RowBytes(extract, order, record));
    }
    if (placement != nullptr) *placement = placed;
    switch (layout.encoding) {
        case TextEncoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text;
        case TextEncoding::Utf16LeBom:
            // The whole text, line ends included, becomes two bytes per character after the FF FE
            // mark.
            return "\xFF\xFE" + Utf8ToUtf16Le(text);
        default:
            return text;
    }
}

SheetCell TypedCell(char code, const std::string& value) {
    // An empty value gets the default cell.
    if (value.empty()) return {};
    // Only canonical number text becomes a Number, and it keeps the same text: for code c, 1234.56
    // is a Number, while $1,234.56 and 12.50 stay Text. Dates must be MMDDYYYY: 01012019 becomes a
    // Date, while 1/1/2019 stays Text. Only text cells go through the Windows-1252 conversion.
    const bool number = std::string_view("cCw#").find(code) != std::string_view::npos;
    if (number && IsShortestNumber(value)) return {CellKind::Number, value};
    const bool date = std::string_view("Ddb").find(code) != std::string_view::npos;
    if (date && IsDateText(value)) return {CellKind::Date, value};
    return {CellKind::Text, Windows1252ToUtf8(value)};
}

WorkbookSheet WorkbookOfExtract(const ExtractRecords& extract, const SheetLayout& layout,
                                SheetPlacement* placement) {
    SheetLayout workbookLayout = layout;
    workbookLayout.blankRows = false;  // the header is the workbook's first row
    SheetPlacement placed = PlaceSheet(extract, workbookLayout);
    // Blank rows are recomputed with the header fixed on row 1: records 1 to 4 go on rows 2 to 5
    // and record 5 on row 7, and the reported placement carries these rows.
    if (layout.blankRows) {
        // Blank rows between records only.
        std::size_t row = 1;
        for (std::size_t record = 1; record <= extract.records.size(); ++record) {
            row += record % kBlankRowEvery == 0 ? 2 : 1;
            placed.rowOfRecord[record - 1] = row;
        }
    }
    const std::vector<std::string> fields = FormFields(*FindFormIndex(extract.form));
    // Built from the same seed as in PlaceSheet, so the column order agrees with its header;
    // blankRows has no effect on the order.
    const std::vector<std::size_t> order = ColumnOrder(extract, layout);
    WorkbookSheet sheet;
    sheet.name = extract.form;
    sheet.header = placed.header;
    for (const std::size_t slot : order) {
        // Columns of extra data are formatted as text.
        sheet.formats.push_back(slot < extract.selected.size()
                                    ? ColumnFormatOf(fields[extract.selected[slot]][0])
                                    : ColumnFormat::Text);
    }
    for (std::size_t record = 1; record <= extract.records.size(); ++record) {
        while (sheet.rows.size() + 2 < placed.rowOfRecord[record - 1]) sheet.rows.emplace_back();
        std::vector<SheetCell> cells;
        const std::vector<std::string> row = RowBytes(extract, order, record);
        for (std::size_t column = 0; column < order.size(); ++column) {
            const std::size_t slot = order[column];
            const char code =
                slot < extract.selected.size() ? fields[extract.selected[slot]][0] : '$';
            // Extra columns use code '$', which TypedCell never types, so they stay text. Without
            // typedCells, every non-empty value becomes text and every empty one an Empty cell.
            cells.push_back(layout.typedCells
                                ? TypedCell(code, row[column])
                                : SheetCell{row[column].empty() ? CellKind::Empty : CellKind::Text,
                                            Windows1252ToUtf8(row[column])});
        }
        sheet.rows.push_back(std::move(cells));
    }
    if (placement != nullptr) *placement = placed;
    return sheet;
}

}  // namespace ql::bench
