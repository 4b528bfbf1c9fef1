/*
 * Builds a single-sheet .xlsx archive in memory. WorkbookBytes adds six fixed parts to a
 * ZipWriter. Only the workbook part (for the sheet name) and the worksheet part (for the header,
 * rows and column formats) depend on the input. The parts refer to one another by fixed names and
 * ids: rId1 and rId2, the part paths, and the style numbers in the Style enum, which are positions
 * in StylesPart's cellXfs. A change to any one of these must be matched in the others. Every text
 * cell is written as an inline string, so no shared-strings part is needed.
 */
#include "sheets/WorkbookWriting.h"

#include <algorithm>
#include <cstdio>

#include "sheets/CellValues.h"
#include "sheets/ZipMemory.h"

namespace ql {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelationshipNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Cell styles (cellXfs), by index: one per column format, then the bold header.
enum Style : int { kGeneral = 0, kText = 1, kDate = 2, kTwoDecimals = 3, kHeader = 4 };

// Each value returned is a position in StylesPart's cellXfs, so the two must stay in step. The
// last return covers a value outside the enumerators.
int StyleOf(ColumnFormat format) {
    switch (format) {
    case ColumnFormat::General: return kGeneral;
    case ColumnFormat::Text: return kText;
    case ColumnFormat::Date: return kDate;
    case ColumnFormat::TwoDecimals: return kTwoDecimals;
    }
    return kGeneral;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Text for an element or attribute: markup escaped; a carriage return as a character
// reference (XML would read it as a line feed); other control characters, which XML
// cannot carry, as "_xHHHH_", and a literal "_xHHHH_" kept apart from that escape.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        // Line feed and tab are written as character references too, because XML would turn them
        // into spaces inside an attribute value such as the sheet name.
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\r': out += "&#13;"; continue;
        case '\n': out += "&#10;"; continue;
        case '\t': out += "&#9;"; continue;
        default: break;
        }
        // For example, byte 0x01 becomes "_x0001_", which UnescapeText in the reader turns back
        // into the byte.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
            continue;
        }
        // A literal "_x0041_" in the text gets "_x005F" in front of it, giving "_x005F_x0041_".
        // The reader reads that back as "_" followed by "x0041_", so the original text survives.
        if (c == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
            std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 6, IsHexDigit))
            out += "_x005F";
        out += c;
    }
    return out;
}

// The Override part names must match the paths passed to zip.Add in WorkbookBytes. The .rels parts
// and any other .xml parts are typed by the Default entries.
std::string ContentTypes() {
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "</Types>";
}

std::string PackageRelationships() {
    // rId1 points at xl/workbook.xml, the part a reader finds through the officeDocument
    // relationship.
    return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + std::string(kPackageRelationshipNamespace) +
           "\"><Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipNamespace) +
           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

std::string WorkbookPart(const std::string& sheetName) {
    // The sheet's r:id "rId1" must match the worksheet relationship in WorkbookRelationships.
    return std::string(kXmlDeclaration) + "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
           std::string(kRelationshipNamespace) + "\"><bookViews><workbookView/></bookViews><sheets><sheet name=\"" +
           Escaped(sheetName) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

std::string WorkbookRelationships() {
    const std::string ns(kRelationshipNamespace);
    // The targets are relative to xl/, where the workbook part lies.
    return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + std::string(kPackageRelationshipNamespace) +
           "\"><Relationship Id=\"rId1\" Type=\"" + ns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
           "<Relationship Id=\"rId2\" Type=\"" + ns + "/styles\" Target=\"styles.xml\"/></Relationships>";
}

// Number formats: 49 is text ("@"), 2 is "0.00", 164 a date read month first.
std::string StylesPart() {
    // The cellXfs entries follow the Style enum: General, text (49), the custom date 164 (the
    // first id after the built-in ones), two decimals (2), then General in the bold font 1.
    return std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + std::string(kMainNamespace) + "\">" +
           "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"mm/dd/yyyy\"/></numFmts>"
           "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"5\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
           "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
}

// For example, column 3 and row 2 give "C2".
std::string CellReference(std::size_t column, std::size_t row) {
    return ColumnLetters(column) + std::to_string(row);
}

std::string InlineCell(const std::string& reference, int style, std::string_view text) {
    // xml:space="preserve" keeps leading and trailing spaces in the text.
    return "<c r=\"" + reference + "\" s=\"" + std::to_string(style) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
           Escaped(text) + "</t></is></c>";
}

std::string DataCell(const SheetCell& cell, const std::string& reference, int columnStyle) {
    const std::string at = "<c r=\"" + reference + "\"";
    switch (cell.kind) {
    case CellKind::Empty: return {};
    case CellKind::Text: return InlineCell(reference, columnStyle, cell.text);
    case CellKind::Number:
        // A Number whose text does not read as a number is written as text, so the value is kept.
        if (!ParseNumber(cell.text)) return InlineCell(reference, columnStyle, cell.text);
        // A number in a text-formatted column gets the General style rather than the column's text
        // style.
        return at + " s=\"" + std::to_string(columnStyle == kText ? kGeneral : columnStyle) + "\"><v>" +
               Escaped(cell.text) + "</v></c>";
    case CellKind::Boolean:
        return at + " t=\"b\"><v>" + (cell.text == "TRUE" ? "1" : "0") + "</v></c>";
    case CellKind::Date:
        // The text is turned into a 1900-system serial, matching the workbook, which never sets
        // date1904. Text that is not a date is written as a string.
        if (const auto serial = DateSerial(cell.text, false))
            return at + " s=\"" + std::to_string(kDate) + "\"><v>" + NumberText(*serial) + "</v></c>";
        return InlineCell(reference, columnStyle, cell.text);
    case CellKind::Error:
        return at + " t=\"e\"><v>" + Escaped(cell.text) + "</v></c>";
    }
    return {};
}

std::string ColumnsPart(const WorkbookSheet& sheet) {
    // With no header, no cols element is written.
    if (sheet.header.empty()) return {};
    std::string cols = "<cols>";
    for (std::size_t i = 0; i < sheet.header.size(); ++i) {
        const ColumnFormat format = i < sheet.formats.size() ? sheet.formats[i] : ColumnFormat::General;
        // The width is the caption's byte length plus 2, clamped to 10..60. For example, "Name"
        // gives 6, raised to 10, and a 70-byte caption gives 60.
        const std::size_t width = std::clamp<std::size_t>(sheet.header[i].size() + 2, 10, 60);
        cols += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) + "\" width=\"" +
                std::to_string(width) + "\" style=\"" + std::to_string(StyleOf(format)) + "\" customWidth=\"1\"/>";
    }
    return cols + "</cols>";
}

std::string WorksheetPart(const WorkbookSheet& sheet) {
    // The frozen pane below row 1 keeps the header in view while the data rows scroll.
    std::string xml = std::string(kXmlDeclaration) + "<worksheet xmlns=\"" + std::string(kMainNamespace) +
                      "\" xmlns:r=\"" + std::string(kRelationshipNamespace) + "\">" +
                      "<sheetViews><sheetView workbookViewId=\"0\">"
                      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                      "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>"
                      "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>" +
                      ColumnsPart(sheet) + "<sheetData>";
    xml += "<row r=\"1\">";
    for (std::size_t i = 0; i < sheet.header.size(); ++i)
        xml += InlineCell(CellReference(i + 1, 1), kHeader, sheet.header[i]);
    xml += "</row>";
    // Data rows start at row 2. Each cell takes the format of its column, and General past the end
    // of formats, even beyond the header's width.
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const std::size_t rowNumber = r + 2;
        xml += "<row r=\"" + std::to_string(rowNumber) + "\">";
        const auto& cells = sheet.rows[r];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const ColumnFormat format = i < sheet.formats.size() ? sheet.formats[i] : ColumnFormat::General;
            xml += DataCell(cells[i], CellReference(i + 1, rowNumber), StyleOf(format));
        }
        xml += "</row>";
    }
    return xml + "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                 "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

}  // namespace

// The part paths here must match ContentTypes and the relationship targets. Finish returns the
// bytes of the whole archive.
std::string WorkbookBytes(const WorkbookSheet& sheet) {
    ZipWriter zip;
    zip.Add("[Content_Types].xml", ContentTypes());
    zip.Add("_rels/.rels", PackageRelationships());
    zip.Add("xl/workbook.xml", WorkbookPart(sheet.name));
    zip.Add("xl/_rels/workbook.xml.rels", WorkbookRelationships());
    zip.Add("xl/styles.xml", StylesPart());
    zip.Add("xl/worksheets/sheet1.xml", WorksheetPart(sheet));
    return zip.Finish();
}

}  // namespace ql
