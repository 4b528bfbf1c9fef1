// The empty sheets the template command writes for users who keep their data in a
// spreadsheet: the header row, its quoting and line end, and each column's format.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "InProcessTool.h"
#include "catalogue/uSchema.h"
#include "extract/FileContent.h"
#include "sheets/SheetReading.h"
#include "sheets/SheetTemplate.h"

#include <nlohmann/json.hpp>

namespace ql {
namespace {

using testing::Result;
using testing::Tool;

// Reads the whole file in binary mode, so CR LF line ends and any byte-order mark come back
// exactly as written; a file that cannot be opened gives no bytes.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Gives each test its own folder under the system temporary directory, named after the test, so
// tests never read one another's files.
class SheetTemplate : public ::testing::Test {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 (std::string("ql-sheet-template-") + test->name());
        // Clears whatever an earlier run left under the same name, so a test that checks the
        // folder is empty sees only what its own calls wrote.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Paths are plain strings because the tool's arguments are strings.
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
};

// A cell is quoted only when it holds the delimiter in use, a double quote, CR or LF, and quotes
// inside it are doubled: 6" PIPE becomes "6"" PIPE". The same text under another delimiter stays
// bare, so a comma under ';' or a tab under ',' is not quoted, and an empty text stays an empty
// cell.
TEST(DelimitedCell, QuotedOnlyWhenItHoldsTheDelimiterAQuoteOrALineBreak) {
    const struct {
        std::string text;
        char delimiter;
        std::string cell;
    } cases[] = {
        {"Wages", ',', "Wages"},
        {"", ',', ""},
        {"Foreign city, province, postal code", ',', "\"Foreign city, province, postal code\""},
        {"Foreign city, province, postal code", ';', "Foreign city, province, postal code"},
        {"A;B", ';', "\"A;B\""},
        {"A\tB", '\t', "\"A\tB\""},
        {"A\tB", ',', "A\tB"},
        {"6\" PIPE", ',', "\"6\"\" PIPE\""},
        {"two\r\nlines", ',', "\"two\r\nlines\""},
        {"line\nfeed", ';', "\"line\nfeed\""},
    };
    for (const auto& c : cases) EXPECT_EQ(DelimitedCell(c.text, c.delimiter), c.cell) << c.text;
    // DelimitedLine quotes each cell as DelimitedCell does, joins the cells with the delimiter and
    // ends the line with CR LF; the empty middle cell leaves two commas side by side.
    EXPECT_EQ(DelimitedLine({"a,b", "", "c"}, ','), "\"a,b\",,c\r\n");
}

// Every caption of every offered form can head a CSV column as it stands: ASCII, so the
// file is the same in UTF-8 and Windows-1252, and without line breaks.
TEST(SheetTemplateCsv, EveryCaptionIsAsciiOnOneLine) {
    // Each entry's first character is a field code and the rest is the caption; the loop checks
    // the code too. Where char is signed, a byte of 0x80 or more is negative and fails the lower
    // bound; where it is unsigned, it fails the upper bound.
    for (int form = kFirstOfferedForm; form < kFormCount; ++form) {
        for (const std::string& entry : FormFields(form)) {
            for (const char ch : entry) {
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << FormNames[form] << ": " << entry;
            }
        }
    }
}

// The indices are given out of order (17,0,6,13), but the expected line is built in ascending
// order (0,6,13,17), so the columns follow the catalogue rather than the argument. The form name
// is also given in lower case here.
TEST_F(SheetTemplate, CsvIsTheCheckedCaptionsInCatalogueOrder) {
    const std::string file = PathOf("1099-INT.csv");
    const Result result =
        Tool({"template", "1099-int", "--fields", "17,0,6,13", "--sheet", "csv", "-o", file});
    // Writing to a file prints nothing on either stream.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> fields = FormFields(*FindFormIndex("1099-INT"));
    std::string expected;
    // substr(1) drops the code character, leaving the caption that heads the column.
    for (const std::size_t index : {0, 6, 13, 17}) {
        expected += (expected.empty() ? "" : ",") + DelimitedCell(fields[index].substr(1), ',');
    }
    EXPECT_EQ(ReadBytes(file), expected + "\r\n");
}

// With --all every field of the form becomes a column; the whole file must equal what
// SheetTemplateCsv makes of the form's fields.
TEST_F(SheetTemplate, CsvOfAllFieldsQuotesTheCaptionsThatHoldCommas) {
    const std::string file = PathOf("1099-INT.csv");
    ASSERT_EQ(Tool({"template", "1099-INT", "--all", "--sheet", "csv", "-o", file}).exitCode, 0);
    const std::string bytes = ReadBytes(file);
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_TRUE(bytes.starts_with("Name line 1,Name line 2,Street address line 1,"));
    EXPECT_NE(bytes.find(",\"Foreign city, province, postal code\","), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    // find returns the first CR, so equality with size minus two means the only CR is the final
    // line end and the header is a single line.
    EXPECT_EQ(bytes.find('\r'), bytes.size() - 2) << "one line";
    EXPECT_EQ(bytes, SheetTemplateCsv(FormFields(*FindFormIndex("1099-INT"))));
}

// The sheet is named after its first argument, with one caption and one format per entry and no
// data rows. Each format follows the entry's code character through ColumnFormatOf.
TEST_F(SheetTemplate, WorkbookColumnsAreFormattedByTheirFieldsCodes) {
    const std::vector<std::string> entries = FormFields(*FindFormIndex("W-2"));
    const WorkbookSheet sheet = SheetTemplateWorkbook("W-2", entries);
    EXPECT_EQ(sheet.name, "W-2");
    ASSERT_EQ(sheet.header.size(), entries.size());
    ASSERT_EQ(sheet.formats.size(), entries.size());
    EXPECT_TRUE(sheet.rows.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(sheet.header[i], entries[i].substr(1));
        EXPECT_EQ(sheet.formats[i], ColumnFormatOf(entries[i].front())) << entries[i];
    }
    // Pins the code-to-format table: these codes give text, D, d and b give dates, c and C give
    // two decimals, and w, #, I, Y and y give general.
    const struct {
        char code;
        ColumnFormat format;
    } formats[] = {
        {'$', ColumnFormat::Text},        {'n', ColumnFormat::Text},
        {'N', ColumnFormat::Text},        {'T', ColumnFormat::Text},
        {'u', ColumnFormat::Text},        {'O', ColumnFormat::Text},
        {'o', ColumnFormat::Text},        {'h', ColumnFormat::Text},
        {'p', ColumnFormat::Text},        {'g', ColumnFormat::Text},
        {'D', ColumnFormat::Date},        {'d', ColumnFormat::Date},
        {'b', ColumnFormat::Date},        {'c', ColumnFormat::TwoDecimals},
        {'C', ColumnFormat::TwoDecimals}, {'w', ColumnFormat::General},
        {'#', ColumnFormat::General},     {'I', ColumnFormat::General},
        {'Y', ColumnFormat::General},     {'y', ColumnFormat::General},
    };
    for (const auto& f : formats) EXPECT_EQ(ColumnFormatOf(f.code), f.format) << f.code;
}

// The fields 3,0,13 are checked in catalogue order 0,3,13. The file must match WorkbookBytes of
// the same template byte for byte, and reading it back gives exactly one row.
TEST_F(SheetTemplate, WorkbookHasTheHeaderRowAndNothingBelow) {
    const std::string file = PathOf("w2.xlsx");
    const Result result =
        Tool({"template", "W-2", "--fields", "3,0,13", "--sheet", "xlsx", "-o", file});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string bytes = ReadBytes(file);
    std::vector<std::string> checked;
    const std::vector<std::string> fields = FormFields(*FindFormIndex("W-2"));
    // The full entries are kept, because SheetTemplateWorkbook takes the code characters; the
    // read-back comparison strips them.
    for (const std::size_t index : {0, 3, 13}) checked.push_back(fields[index]);
    EXPECT_EQ(bytes, WorkbookBytes(SheetTemplateWorkbook("W-2", checked)));

    const FileContent content(bytes);
    const std::unique_ptr<ISheetReader> reader = OpenSheet(content, SheetFormat::Workbook);
    EXPECT_EQ(reader->SheetName(), "W-2");
    SheetRow row;
    ASSERT_TRUE(reader->NextRow(row));
    // Row numbers count from 1, so the header is row 1.
    EXPECT_EQ(row.number, 1u);
    ASSERT_EQ(row.cells.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(row.cells[i].kind, CellKind::Text);
        EXPECT_EQ(row.cells[i].text, checked[i].substr(1));
    }
    // A second NextRow fails, so nothing follows the header row.
    EXPECT_FALSE(reader->NextRow(row));
}

// What the template command writes, the sheet's mapping takes back: every column maps to
// the field whose caption heads it, for every offered form.
TEST_F(SheetTemplate, EveryColumnOfEveryFormsTemplateMapsToItsField) {
    // The same file name is reused for every form, and each pass overwrites the previous template.
    for (int form = kFirstOfferedForm; form < kFormCount; ++form) {
        const std::string name(FormNames[form]);
        for (const char* kind : {"csv", "xlsx"}) {
            SCOPED_TRACE(name + " " + kind);
            const std::string file = PathOf(std::string("template.") + kind);
            ASSERT_EQ(Tool({"template", name, "--all", "--sheet", kind, "-o", file}).exitCode, 0);
            const Result check = Tool({"check", "--format", "json", "--form", name, file});
            const nlohmann::json report = nlohmann::json::parse(check.out);
            EXPECT_TRUE(report["rule"].is_null()) << report["message"];
            // A template holds only its header, so the check counts no records.
            EXPECT_EQ(report["records"], 0);
            const nlohmann::json& columns = report["sheet"]["columns"];
            ASSERT_EQ(columns.size(), FormFields(form).size());
            // Column i maps to field index i, so the template's column order is the catalogue
            // order for every field.
            for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i]["index"], i);
        }
    }
}

// A sheet goes to a file: without -o, or of a kind that is not offered, it is a usage error
// and nothing is written.
TEST_F(SheetTemplate, SheetNeedsAFileAndAKnownKind) {
    // The cases are: no -o for csv or xlsx, the kinds xls and ods, "CSV " (upper case with a
    // trailing blank, so the kind must match exactly), and neither --all nor --fields.
    const std::vector<std::vector<std::string>> calls = {
        {"template", "W-2", "--all", "--sheet", "csv"},
        {"template", "W-2", "--all", "--sheet", "xlsx"},
        {"template", "W-2", "--all", "--sheet", "xls", "-o", PathOf("w2.xls")},
        {"template", "W-2", "--all", "--sheet", "ods", "-o", PathOf("w2.ods")},
        {"template", "W-2", "--all", "--sheet", "CSV ", "-o", PathOf("w2.csv")},
        {"template", "W-2", "--sheet", "csv", "-o", PathOf("w2.csv")},
    };
    for (const auto& call : calls) {
        const Result result = Tool(call);
        // call[4] labels the failing case: for most calls it is the kind given after --sheet.
        EXPECT_EQ(result.exitCode, 2) << call[4];
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("Usage: ql2019dm-cli template")) << result.err;
    }
    // The folder stays empty even for the calls that named an output file with -o.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A sheet template rejects an out-of-range field index and an unknown form with exit code 2 and
// the given messages, and writes no file.
TEST_F(SheetTemplate, UnknownFieldsAndFormsFailAsForTheTextTemplate) {
    const Result field =
        Tool({"template", "W-2", "--fields", "99", "--sheet", "csv", "-o", PathOf("w2.csv")});
    EXPECT_EQ(field.exitCode, 2);
    EXPECT_TRUE(field.err.starts_with("Field index '99' is not one of the fields of form W-2"));
    const Result form =
        Tool({"template", "W-3", "--all", "--sheet", "csv", "-o", PathOf("w3.csv")});
    EXPECT_EQ(form.exitCode, 2);
    EXPECT_EQ(form.err, "FORM W-3 not found.\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The parent folder does not exist, so the write fails. That is exit code 1, kept apart from the
// usage errors' 2.
TEST_F(SheetTemplate, AFileThatCannotBeWrittenExitsWithOne) {
    const Result result =
        Tool({"template", "W-2", "--all", "--sheet", "csv", "-o", PathOf("missing-folder/w2.csv")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err, "");
}

}  // namespace
}  // namespace ql
