// Broken and hostile workbooks fail with a SheetError that says what and where, in
// bounded time and memory.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "SheetTestSupport.h"
#include "sheets/WorkbookWriting.h"

namespace ql {
namespace {

using testing::FailureOf;
using testing::Parts;
using testing::ReadRows;
using testing::StandardParts;
using testing::WorkbookOf;
using testing::WorkbookParts;
using testing::ZipOf;
using ::testing::HasSubstr;

// Parts are found by this exact name, so it must match the worksheet part StandardParts builds.
const std::string kSheetPart = "xl/worksheets/sheet1.xml";

// The standard parts with the worksheet's whole text replaced.
std::string WithWorksheet(const std::string& xml, const std::string& sharedStrings = {}) {
    // The shared strings go in before StandardParts builds the parts. Only the worksheet's bytes
    // are then swapped, so the other parts stay consistent.
    WorkbookParts book;
    book.sharedStrings = sharedStrings;
    Parts parts = StandardParts(book);
    for (auto& [name, bytes] : parts)
        if (name == kSheetPart) bytes = xml;
    return ZipOf(parts);
}

// Wraps row markup in a worksheet element in the main namespace, so each case writes only its
// rows.
std::string Sheet(const std::string& data) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + data +
           "</sheetData></worksheet>";
}

TEST(HostileWorkbookTest, FailuresSayWhatAndWhere) {
    // Nine entities, each ten copies of the one before: a is 10 characters, so &i; would be 10^9.
    // The expected message shows the document type declaration itself is refused, before anything
    // expands.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>" +
        Sheet("<row><c t=\"inlineStr\"><is><t>&i;</t></is></c></row>");
    // An external entity naming a local file fails the same way, at its document type declaration.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
        Sheet("<row><c t=\"inlineStr\"><is><t>&x;</t></is></c></row>");
    // 3u << 20 is 3 MiB of blanks, which pack into a tiny entry, so the unpacked-to-packed ratio
    // is what fails.
    const std::string bomb = Sheet("<row><c><v>1</v></c></row>" + std::string(3u << 20, ' '));
    const struct {
        const char* name;
        std::string bytes;
        std::size_t row, column;
        const char* words;
    } cases[] = {
        {"not a zip archive", "Name,Wages\n", 0, 0,
         "The file is not an Excel workbook (.xlsx): it is not a zip archive"},
        {"a zip without a workbook", ZipOf({{"readme.txt", "hello"}}), 0, 0,
         "The file is not an Excel workbook (.xlsx): it has no workbook part"},
        {"a zip bomb", WithWorksheet(bomb), 0, 0, "xl/worksheets/sheet1.xml unpacks to far more than its packed size"},
        {"entity expansion", WithWorksheet(laughs), 0, 0,
         "xl/worksheets/sheet1.xml holds a document type declaration"},
        {"an external entity", WithWorksheet(external), 0, 0, "holds a document type declaration"},
        {"an undeclared entity", WithWorksheet(Sheet("<row><c t=\"inlineStr\"><is><t>&x;</t></is></c></row>")), 0, 0,
         "xl/worksheets/sheet1.xml is not well-formed XML (line 1: undefined entity)"},
        {"malformed XML", WithWorksheet("<worksheet><sheetData>\n<row><c><v>1</v></row>\n</sheetData></worksheet>"),
         0, 0, "xl/worksheets/sheet1.xml is not well-formed XML (line 2: mismatched tag)"},
        {"an empty part", WithWorksheet(""), 0, 0, "xl/worksheets/sheet1.xml is not well-formed XML (line 1: no element found)"},
        {"a cut-off part", WithWorksheet("<worksheet><sheetData><row>"), 0, 0, "is not well-formed XML"},
        {"a column out of range", WithWorksheet(Sheet("<row r=\"3\"><c r=\"XFE3\"><v>1</v></c></row>")), 3, 0,
         "The cell reference \"XFE3\" in row 3 is out of range (columns A to XFD)"},
        {"a million columns", WithWorksheet(Sheet("<row r=\"1\"><c r=\"AAAAAA1\"><v>1</v></c></row>")), 1, 0,
         "out of range"},
        {"a row out of range", WithWorksheet(Sheet("<row r=\"1048577\"><c><v>1</v></c></row>")), 1, 0,
         "row numbered \"1048577\", which is out of range"},
        {"a row going backwards", WithWorksheet(Sheet("<row r=\"5\"><c><v>1</v></c></row><row r=\"4\"/>")), 4, 0,
         "The worksheet's row 4 comes after row 5"},
        {"cells out of order", WithWorksheet(Sheet("<row r=\"2\"><c r=\"C2\"><v>1</v></c><c r=\"B2\"/></row>")), 2, 2,
         "The cell at row 2, column B comes after column C"},
        {"a shared string out of range",
         WithWorksheet(Sheet("<row r=\"6\"><c r=\"D6\" t=\"s\"><v>1</v></c></row>"), "<si><t>only</t></si>"), 6, 4,
         "The cell at row 6, column D refers to shared string 1, which the workbook does not have (it has 1)"},
        {"a shared string index that is no number",
         WithWorksheet(Sheet("<row><c t=\"s\"><v>-1</v></c></row>"), "<si><t>only</t></si>"), 1, 1,
         "refers to shared string -1"},
    };
    // Failures not tied to a row have row 0 and column 0. XFE is column 16385, one past XFD, so it
    // fails with row 3 and column 0. The unnumbered row and cell in the last case count as row 1,
    // column A.
    for (const auto& c : cases) {
        const auto failure = FailureOf(c.bytes, SheetFormat::Workbook);
        EXPECT_THAT(failure.message, HasSubstr(c.words)) << c.name;
        EXPECT_EQ(failure.row, c.row) << c.name;
        EXPECT_EQ(failure.column, c.column) << c.name;
    }
}

// The first row reads; the second refers to shared string 9, which does not exist, and throws only
// when reached.
TEST(HostileWorkbookTest, RowsBeforeABrokenCellAreRead) {
    const FileContent content(WithWorksheet(Sheet("<row><c><v>1</v></c></row><row><c t=\"s\"><v>9</v></c></row>")));
    auto reader = OpenSheet(content, SheetFormat::Workbook);
    SheetRow row;
    EXPECT_TRUE(reader->NextRow(row));
    EXPECT_THROW(reader->NextRow(row), SheetError);
}

TEST(HostileWorkbookTest, DamagedArchivesFailWithoutCrashing) {
    WorkbookSheet sheet;
    sheet.header = {"Name", "Wages"};
    sheet.rows.assign(50, {{CellKind::Text, "Ann"}, {CellKind::Number, "12"}});
    const std::string good = WorkbookBytes(sheet);
    // Every 97th byte is flipped with XOR 0x5A, and the archive is also cut off at that offset.
    // Only SheetError is caught, so any other exception, or a crash, fails the test.
    for (std::size_t cut = 0; cut < good.size(); cut += 97) {
        std::string damaged = good;
        damaged[cut] = static_cast<char>(damaged[cut] ^ 0x5A);
        try {
            ReadRows(damaged, SheetFormat::Workbook);
        } catch (const SheetError&) {
        }
        try {
            ReadRows(good.substr(0, cut), SheetFormat::Workbook);
        } catch (const SheetError&) {
        }
    }
}

// Stored, so that no ratio limit applies: expat would have to hold the whole comment.
TEST(HostileWorkbookTest, HugeMarkupFails) {
    WorkbookParts book;
    Parts parts = StandardParts(book);
    for (auto& [name, bytes] : parts)
        if (name == kSheetPart)
            bytes = Sheet("<row><c><v>1</v></c></row><!--" + std::string(17u << 20, 'x') + "-->");
    // 17u << 20 is 17 MiB of comment text, over the 16 MiB markup limit. The 0 passed to ZipOf
    // stores the part unpacked, as the comment above says.
    const auto failure = FailureOf(ZipOf(parts, 0), SheetFormat::Workbook);
    EXPECT_THAT(failure.message, HasSubstr("xl/worksheets/sheet1.xml holds markup of more than 16 MiB"));
}

// One shared string of 900 KiB in 30 cells of a row: 26 MiB if each cell kept its copy.
TEST(HostileWorkbookTest, ARowOfLargeSharedStringsFails) {
    std::string cells;
    for (int i = 0; i < 30; ++i) cells += "<c t=\"s\"><v>0</v></c>";
    // 30 cells times 900 KiB is 27000 KiB, about 26.4 MiB, over the 24 MiB limit per row, though
    // the string itself is stored once.
    const auto failure = FailureOf(WithWorksheet(Sheet("<row r=\"2\">" + cells + "</row>"),
                                                 "<si><t>" + std::string(900u << 10, 'x') + "</t></si>"),
                                   SheetFormat::Workbook);
    EXPECT_EQ(failure.message, "Row 2 holds more than 24 MiB of text.");
    EXPECT_EQ(failure.row, 2u);
}

TEST(HostileWorkbookTest, StoredEntriesAreRead) {
    WorkbookParts book;
    book.sheetData = "<row><c t=\"inlineStr\"><is><t>stored</t></is></c></row>";
    // An entry stored without compression reads the same as a compressed one.
    EXPECT_EQ(ReadRows(ZipOf(StandardParts(book), 0), SheetFormat::Workbook).at(0).cells.at(0).text, "stored");
}

}  // namespace
}  // namespace ql
