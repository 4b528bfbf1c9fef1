/*
 * Tests the workbook reader end to end. Each test builds a package, either with WorkbookOf or
 * StandardParts, sometimes editing a part before zipping, or with WorkbookBytes from the writer.
 * It then reads the package back through Rows and compares the Describe strings of its rows. The
 * tests cover the cell kinds and number and date conversion, both date systems, gaps and missing
 * references, namespace prefixes, picking a sheet by name, skipping a chart sheet, a writer round
 * trip and an empty workbook. One writer test also parses every written part as XML.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "SheetTestSupport.h"
#include "sheets/WorkbookWriting.h"
#include "sheets/XmlParts.h"
#include "sheets/ZipMemory.h"

namespace ql {
namespace {

using testing::Describe;
using testing::FailureOf;
using testing::ReadRows;
using testing::WorkbookOf;
using testing::WorkbookParts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An empty sheet name reads the first worksheet.
std::vector<std::string> Rows(const std::string& bytes, const std::string& sheet = {}) {
    return Describe(ReadRows(bytes, SheetFormat::Workbook, sheet));
}

// Styles: 0 General, 1 built-in date 14, 2 custom date, 3 custom non-date, 4 elapsed time.
const std::string kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt numFmtId=\"165\" "
    "formatCode=\"&quot;Day &quot;0.00\"/><numFmt numFmtId=\"166\" formatCode=\"[h]:mm\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"166\"/></cellXfs></styleSheet>";

TEST(WorkbookReaderTest, CellKinds) {
    WorkbookParts book;
    book.styles = kStyles;
    // The rich-text runs join into "Rich text" and the phonetic run is left out. a_x000D_b decodes
    // to a carriage return. The empty item at index 3 reads as an empty cell, not as empty text:
    // "||" in the expectation.
    book.sharedStrings =
        "<si><t>Wages</t></si><si><r><t>Rich </t></r><r><rPr><b/></rPr><t>text</t></r>"
        "<rPh><t>phonetic</t></rPh></si><si><t>a_x000D_b</t></si><si><t></t></si>";
    // Row 2 checks number text normalisation: 1.0000000000000001E-5 becomes 0.00001, 1E+21 is
    // written out in full, and 7.0 becomes 7. F2's custom format is not a date, so 12 stays a
    // number. In row 4 the [h]:mm format keeps 1.5 a number. Serial 60 reads as 29 February 1900,
    // and -1 becomes an error cell.
    book.sheetData =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D1\" t=\"s\"><v>2</v></c>"
        "<c r=\"E1\" t=\"s\"><v>3</v></c><c r=\"F1\" t=\"inlineStr\"><is><r><t>x</t></r><r><t>y</t></r></is></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>0.1</v></c><c r=\"B2\"><v>1.0000000000000001E-5</v></c>"
        "<c r=\"C2\"><v>123456789012</v></c><c r=\"D2\" t=\"n\"><v>-42.5</v></c><c r=\"E2\"><v>1E+21</v></c>"
        "<c r=\"F2\" s=\"3\"><v>12</v></c><c r=\"G2\"><v>7.0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" t=\"b\"><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>43496</v></c><c r=\"B4\" s=\"2\"><v>43496.5</v></c>"
        "<c r=\"C4\" s=\"4\"><v>1.5</v></c><c r=\"D4\" s=\"1\"><v>60</v></c><c r=\"E4\" s=\"1\"><v>-1</v></c>"
        "<c r=\"F4\" t=\"d\"><v>2019-01-31T00:00:00</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"e\"><v>#N/A</v></c><c r=\"B5\"><f>SUM(A1:A2)</f></c>"
        "<c r=\"C5\" t=\"str\"><f>A1</f><v>formula text</v></c><c r=\"D5\"><f>1+1</f><v>2</v></c>"
        "<c r=\"E5\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>";
    // Dates read as MMDDYYYY. Serial 43496 and 43496.5 both give 01312019, so the time of day is
    // dropped.
    EXPECT_THAT(Rows(WorkbookOf(book)),
                ElementsAre("1: T:Wages|T:Rich text|T:inline|T:a\rb||T:xy",
                            "2: N:0.1|N:0.00001|N:123456789012|N:-42.5|N:1000000000000000000000|N:12|N:7",
                            "3: B:TRUE|B:FALSE",
                            "4: D:01312019|D:01312019|N:1.5|D:02291900|E:a date out of range (serial number -1)|"
                            "D:01312019",
                            "5: E:#N/A|E:a formula without a cached value|T:formula text|N:2|E:#DIV/0!"));
}

TEST(WorkbookReaderTest, DateSystem1904) {
    WorkbookParts book;
    book.styles = kStyles;
    book.workbookPr = "date1904=\"1\"";
    // With date1904, 42034 (1462 less than 43496) is again 31 January 2019, and serial 0 is 1
    // January 1904. A row without r counts as row 1.
    book.sheetData = "<row><c s=\"1\"><v>42034</v></c><c s=\"2\"><v>0</v></c></row>";
    EXPECT_THAT(Rows(WorkbookOf(book)), ElementsAre("1: D:01312019|D:01011904"));
}

TEST(WorkbookReaderTest, RowsAndColumnsSkippedAndWithoutReferences) {
    WorkbookParts book;
    // The unreferenced cell after C2 lands in D2, and A2 and B2 read as empty. Row 3, holding only
    // empty text, is left out. The next unnumbered row becomes 4, and its trailing empty D4 adds
    // nothing. Empty row 7 is not returned, but the row after it still counts as 8.
    book.sheetData =
        "<row r=\"2\"><c r=\"C2\"><v>1</v></c><c><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t></t></is></c></row>"
        "<row><c r=\"B4\"><v>3</v></c><c r=\"D4\"/></row>"
        "<row r=\"7\"></row><row spans=\"1:2\"><c><v>4</v></c></row>";
    EXPECT_THAT(Rows(WorkbookOf(book)), ElementsAre("2: ||N:1|N:2", "4: |N:3", "8: N:4"));
}

TEST(WorkbookReaderTest, PrefixedElementsAreRead) {
    // Default parts give one sheet, Sheet1, whose part is then replaced by one with prefixed
    // elements. x:r on the row is read, and the unreferenced cell follows B3.
    testing::Parts parts = testing::StandardParts({});
    for (auto& [name, bytes] : parts)
        if (name == "xl/worksheets/sheet1.xml")
            bytes = "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<x:sheetData><x:row x:r=\"3\"><x:c r=\"B3\" t=\"inlineStr\"><x:is><x:t>p</x:t></x:is></x:c>"
                    "<x:c><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>";
    EXPECT_THAT(Rows(testing::ZipOf(parts)), ElementsAre("3: |T:p|N:2"));
}

TEST(WorkbookReaderTest, SheetByName) {
    WorkbookParts book;
    book.sheetNames = {"First", "Second", "Third"};
    book.sheetData = "<row><c t=\"inlineStr\"><is><t>sheet 1</t></is></c></row>";
    const std::string bytes = WorkbookOf(book);
    EXPECT_THAT(Rows(bytes), ElementsAre("1: T:sheet 1"));
    EXPECT_THAT(Rows(bytes, "Third"), ElementsAre("1: T:sheet 3"));
    const FileContent content(bytes);
    EXPECT_EQ(OpenSheet(content, SheetFormat::Workbook, "Second")->SheetName(), "Second");
    EXPECT_EQ(OpenSheet(content, SheetFormat::Workbook)->SheetName(), "First");
    // Name lookup is case-sensitive, and the message lists every sheet name in order.
    EXPECT_EQ(FailureOf(bytes, SheetFormat::Workbook, "third").message,
              "The workbook has no sheet named \"third\"; its sheets are \"First\", \"Second\", \"Third\".");
}

TEST(WorkbookReaderTest, TheFirstWorksheetPassesOverAChartSheet) {
    WorkbookParts book;
    book.sheetNames = {"Chart", "Data"};
    testing::Parts parts = testing::StandardParts(book);
    for (auto& [name, bytes] : parts) {
        if (name != "xl/_rels/workbook.xml.rels") continue;
        // The first match is sheet 1's relationship. Replacing its 10 characters "/worksheet"
        // keeps the closing quote and makes "Chart" a chart sheet.
        const auto first = bytes.find("/worksheet\"");
        bytes.replace(first, 10, "/chartsheet");
    }
    const std::string bytes = testing::ZipOf(parts);
    // The default read passes to "Data", whose only cell is the generated "sheet 2".
    EXPECT_THAT(Rows(bytes), ElementsAre("1: T:sheet 2"));
    EXPECT_THAT(FailureOf(bytes, SheetFormat::Workbook, "Chart").message, HasSubstr("sheet \"Chart\" is not a worksheet"));
}

TEST(WorkbookReaderTest, WrittenWorkbooksReadBackEveryCellKind) {
    WorkbookSheet sheet;
    // The ampersand in the name must survive escaping in the workbook part; it is checked at the
    // end of the test.
    sheet.name = "W-2 & co";
    sheet.header = {"Social security number", "Wages", "Date", "Flag", "Note"};
    sheet.formats = {ColumnFormat::Text, ColumnFormat::TwoDecimals, ColumnFormat::Date, ColumnFormat::General,
                     ColumnFormat::General};
    // The all-empty third row is not read back, so the last row reads as row 5. The leading zeros
    // of the text column survive. So do the control character and the literal _x0041_, which is
    // not decoded to A.
    sheet.rows = {
        {{CellKind::Text, "001234567"}, {CellKind::Number, "1234.5"}, {CellKind::Date, "01312019"},
         {CellKind::Boolean, "TRUE"}, {CellKind::Text, "a <b> & \"c\"\r\nd\te_x0041_\x01"}},
        {{}, {CellKind::Number, "-0.00001"}, {CellKind::Date, "02291900"}, {CellKind::Boolean, "FALSE"},
         {CellKind::Error, "#N/A"}},
        {{}, {}, {}, {}, {}},
        {{CellKind::Number, "123456789012"}},
    };
    const std::string bytes = WorkbookBytes(sheet);
    // Two writes of the same sheet must match byte for byte.
    EXPECT_EQ(bytes, WorkbookBytes(sheet)) << "the same sheet gives the same bytes";
    EXPECT_THAT(Rows(bytes),
                ElementsAre("1: T:Social security number|T:Wages|T:Date|T:Flag|T:Note",
                            "2: T:001234567|N:1234.5|D:01312019|B:TRUE|T:a <b> & \"c\"\r\nd\te_x0041_\x01",
                            "3: |N:-0.00001|D:02291900|B:FALSE|E:#N/A", "5: N:123456789012"));
    const FileContent content(bytes);
    EXPECT_EQ(OpenSheet(content, SheetFormat::Workbook)->SheetName(), "W-2 & co");
}

// Ignores every element, so only whether the parse succeeds is tested.
class NoHandler final : public XmlHandler {
    void Start(std::string_view, const char**) override {}
    void End(std::string_view) override {}
};

TEST(WorkbookWritingTest, EveryPartIsWellFormedXml) {
    WorkbookSheet sheet;
    sheet.header = {"A & B", "<C>"};
    sheet.formats = {ColumnFormat::Date, ColumnFormat::TwoDecimals};
    sheet.rows = {{{CellKind::Text, "\x02\"'"}, {CellKind::Number, "1"}}};
    const std::string bytes = WorkbookBytes(sheet);
    ZipReader zip(bytes);
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                             "xl/styles.xml", "xl/worksheets/sheet1.xml"}) {
        NoHandler handler;
        EXPECT_TRUE(ParseXmlPart(zip, part, handler)) << part;
    }
}

TEST(WorkbookReaderTest, EmptyWorkbookHasNoRows) {
    // Both a default WorkbookParts (one sheet with empty sheetData) and a default WorkbookSheet
    // read as no rows.
    EXPECT_TRUE(Rows(WorkbookOf({})).empty());
    EXPECT_TRUE(Rows(WorkbookBytes({})).empty());
}

}  // namespace
}  // namespace ql
