/*
 * Reads every row of an in-memory sheet through OpenSheet and turns the rows into one string each,
 * so tests can compare whole sheets at once. FailureOf runs the same read and turns a thrown
 * SheetError into a plain value. StandardParts builds the smallest package that still reads as a
 * workbook: worksheets, optional shared strings and styles, the workbook part and the two
 * relationship parts. ZipOf packs named parts into a zip, and WorkbookOf chains the two.
 */
#include "SheetTestSupport.h"

#include "sheets/ZipMemory.h"

namespace ql::testing {

std::vector<SheetRow> ReadRows(const std::string& bytes, SheetFormat format, const std::string& sheetName) {
    // Declared before the reader, so it is destroyed after it.
    const FileContent content(bytes);
    auto reader = OpenSheet(content, format, sheetName);
    std::vector<SheetRow> rows;
    // One row object is refilled by each NextRow call; push_back copies it, so earlier entries are
    // unaffected by later rows.
    SheetRow row;
    while (reader->NextRow(row)) rows.push_back(row);
    return rows;
}

std::vector<std::string> Describe(const std::vector<SheetRow>& rows) {
    // The prefix is picked by the kind's integer value, so this order must follow CellKind's.
    // Index 0 adds nothing, which is how an empty cell shows as nothing between two bars.
    static const char* const kKinds[] = {"", "T:", "N:", "B:", "D:", "E:"};
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line = std::to_string(row.number) + ":";
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const auto& cell = row.cells[i];
            // The first cell follows a space and the rest a bar: row 2 with text cells a and b
            // gives "2: T:a|T:b".
            line += (i == 0 ? " " : "|") + std::string(kKinds[static_cast<int>(cell.kind)]) + cell.text;
        }
        out.push_back(line);
    }
    return out;
}

Failure FailureOf(const std::string& bytes, SheetFormat format, const std::string& sheetName) {
    try {
        // The rows are discarded; only whether the read throws matters. Exceptions other than
        // SheetError pass through.
        ReadRows(bytes, format, sheetName);
    } catch (const SheetError& error) {
        return {error.what(), error.Row(), error.Column()};
    }
    // Row and column keep their default of 0.
    return {"no error"};
}

std::string ZipOf(const Parts& parts, int level) {
    ZipWriter zip;
    // Parts are added in list order, all at the same compression level.
    for (const auto& [name, bytes] : parts) zip.Add(name, bytes, level);
    return zip.Finish();
}

namespace {

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPackageRel = "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace

Parts StandardParts(const WorkbookParts& w) {
    std::string sheets, sheetRels;
    Parts parts;
    for (std::size_t i = 0; i < w.sheetNames.size(); ++i) {
        // One-based, so sheet i gets sheetId n, rId n and worksheets/sheet{n}.xml: the first sheet
        // is rId1 and sheet1.xml.
        const std::string n = std::to_string(i + 1);
        sheets += "<sheet name=\"" + w.sheetNames[i] + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        sheetRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" +
                     n + ".xml\"/>";
        // Sheet n holds the rows with "n" in front of every inline text: which sheet was
        // read shows in its cells.
        std::string data = w.sheetData;
        // Only the first sheet gets the caller's sheetData. The third sheet, for example, holds
        // just A1 with the text "sheet 3".
        if (i > 0) data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>sheet " + n + "</t></is></c></row>";
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                           "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + data + "</sheetData></worksheet>");
    }
    // The ids rS and rT cannot clash with the rId{n} ids of the sheets.
    if (!w.sharedStrings.empty()) {
        sheetRels += "<Relationship Id=\"rS\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", "<sst xmlns=\"" + kMain + "\">" + w.sharedStrings + "</sst>");
    }
    if (!w.styles.empty()) {
        // This target is an absolute package path, while the sheet and shared-string targets are
        // relative to xl/.
        sheetRels += "<Relationship Id=\"rT\" Type=\"" + kRel + "/styles\" Target=\"/xl/styles.xml\"/>";
        parts.emplace_back("xl/styles.xml", w.styles);
    }
    parts.emplace_back("_rels/.rels", "<Relationships xmlns=\"" + kPackageRel + "\"><Relationship Id=\"rId1\" Type=\"" +
                                          kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // workbookPr text goes in as raw attributes; when empty, the element is "<workbookPr />".
    parts.emplace_back("xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><workbookPr " +
                                              w.workbookPr + "/><sheets>" + sheets + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       "<Relationships xmlns=\"" + kPackageRel + "\">" + sheetRels + "</Relationships>");
    return parts;
}

// Uses ZipOf's default level of 6.
std::string WorkbookOf(const WorkbookParts& workbook) { return ZipOf(StandardParts(workbook)); }

}  // namespace ql::testing
