// The sheet command and the sheet options of check and verify, run in-process on files
// in a temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "InProcessTool.h"
#include "ToolFolder.h"
#include "sheets/WorkbookWriting.h"

namespace ql {
namespace {

using testing::Lines;
using testing::Result;
using testing::Tool;

// A W-2 sheet: an unused column, a blank row, headers by caption and by box number.
const std::string kPay = Lines({"Employee SSN,Notes,Box 1,Federal withheld,Zip",
                                "123-45-6789,first,\"1,234.50\",100,02134", "",
                                "987654321,,12.34,-5,90210"});

// Builds a W-2 extract whose key selects fields 10, 18, 19 and 20, the four that kPay's used
// columns map to. The values are given record by record in field-index order, which is why the Zip
// value comes first in each record.
std::string W2Extract(const std::vector<std::string>& values) {
    std::string bits(63, '0');
    for (const std::size_t i : {10, 18, 19, 20}) bits[i] = '1';
    std::vector<std::string> lines = {"FORM W-2", "KEY 063" + bits, "{BEGIN DATA}"};
    lines.insert(lines.end(), values.begin(), values.end());
    lines.push_back("{END DATA}");
    return Lines(lines);
}

class SheetCommand : public testing::ToolFolder {};

TEST_F(SheetCommand, WritesTheEquivalentExtractBesideTheSheet) {
    const std::string sheet = Write("pay.csv", kPay);
    const Result result = Tool({"sheet", "--form", "w-2", sheet});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Each column is reported with its letter and header. It is either mapped to a field, with how
    // the header matched it, or marked not used. The blank row is skipped, leaving 2 records.
    EXPECT_EQ(result.out, "FORM W-2, header row 1\n"
                          "  A (\"Employee SSN\") -> \"Social security number\" [alias]\n"
                          "  B (\"Notes\"): not used\n"
                          "  C (\"Box 1\") -> \"Wages\" [alias]\n"
                          "  D (\"Federal withheld\") -> \"Federal withheld\" [caption]\n"
                          "  E (\"Zip\") -> \"Zip code\" [alias]\n"
                          "EXTRACT = " + PathOf("pay.txt") + "\nRECORDS: 2\n");
    // Cell text is copied as written, so "1,234.50", the dashes of the SSN and the zip's leading
    // zero all stay.
    EXPECT_EQ(Read("pay.txt"), W2Extract({"02134", "123-45-6789", "1,234.50", "100", "90210",
                                          "987654321", "12.34", "-5"}));
}

TEST_F(SheetCommand, NeverWritesOverTheSheet) {
    const std::string sheet = Write("pay.txt", kPay);
    // -o naming the sheet itself is refused as a usage error.
    EXPECT_EQ(Tool({"sheet", "--form", "W-2", "-o", sheet, sheet}).exitCode, 2);
    EXPECT_EQ(Read("pay.txt"), kPay);
    EXPECT_EQ(Tool({"sheet", "--form", "W-2", sheet}).exitCode, 0);
    EXPECT_EQ(Read("pay.txt"), kPay);
    // When the default name would be the sheet itself, the extract is written as pay.extract.txt
    // instead.
    EXPECT_TRUE(Exists("pay.extract.txt"));
    for (const char* command : {"sheet", "check", "verify"}) {
        // A --save-map path that is the sheet fails with 1 in every command, and the sheet stays
        // unchanged.
        EXPECT_EQ(Tool({command, "--form", "W-2", "--save-map", sheet, sheet}).exitCode, 1) << command;
        EXPECT_EQ(Read("pay.txt"), kPay) << command;
    }
}

// Every case is a usage error with exit code 2. This includes header row 0, a non-number row, an
// unknown form, a file whose extension is not a sheet's, and a .txt given sheet options without
// --form.
TEST_F(SheetCommand, UsageErrorsAndUnknownForms) {
    const std::string sheet = Write("pay.csv", kPay);
    const std::vector<std::string> cases[] = {
        {"sheet", sheet},                                     // no form
        {"sheet", "--form", "W-2"},                           // no sheet
        {"sheet", "--form", "W-2", "--header-row", "0", sheet},
        {"sheet", "--form", "W-2", "--header-row", "x", sheet},
        {"sheet", "--form", "W-3", sheet},                    // unknown form
        {"check", "--form", "W-2", Write("pay.dat", kPay)},   // no sheet by its name
        {"verify", "--header-row", "2", Write("x.txt", "")},  // a .txt is a sheet only with a form
    };
    for (const auto& args : cases) {
        const Result result = Tool(args);
        EXPECT_EQ(result.exitCode, 2) << args[1] << " " << args.back() << ": " << result.err;
    }
}

// A cell holding a line break cannot become one extract line, so the sheet is refused with exit 1
// and no extract is written.
TEST_F(SheetCommand, CellThatAnExtractCannotCarryWritesNothing) {
    const std::string sheet =
        Write("pay.csv", Lines({"SSN,First name", "123456789,\"two\nlines\""}));
    const Result result = Tool({"sheet", "--form", "W-2", sheet});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("ROW 2, COLUMN B (First name): line break in a cell"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(Exists("pay.txt"));
}

// The text report keeps each problem on one line: a line break in a cell is shown as
// "\n" or "\r" inside the quoted value.
TEST_F(SheetCommand, TextReportShowsALineBreakInACellOnItsOneLine) {
    const std::string sheet =
        Write("pay.csv", Lines({"SSN,First name", "123456789,\"two\nlines\"", "123456789,\"a\r\nb\""}));
    const Result result = Tool({"check", "--form", "W-2", sheet});
    EXPECT_EQ(result.exitCode, 1);
    // Values are padded to one width plus two spaces: "\"two\\nlines\"" is 12 characters + 2 = 14,
    // and "\"a\\r\\nb\"" is 8 + 6 = 14.
    EXPECT_NE(result.out.find("  \"two\\nlines\"  line break in a cell\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  \"a\\r\\nb\"      line break in a cell\n"), std::string::npos)
        << result.out;
}

// The saved map keeps the given columns and adds those it matched itself, such as Zip, so reusing
// it gives an identical extract.
TEST_F(SheetCommand, SavedMapGivesTheSameExtract) {
    const std::string sheet = Write("pay.csv", Lines({"Emp SSN,Gross,Zip", "123456789,10,02134"}));
    Write("given.json", R"({"form": "W-2", "columns": {"Emp SSN": "Social security number", "Gross": "Wages"}})");
    ASSERT_EQ(Tool({"sheet", "--map", PathOf("given.json"), "--save-map", PathOf("saved.json"),
                    "-o", PathOf("one.txt"), sheet})
                  .exitCode,
              0);
    const nlohmann::json saved = nlohmann::json::parse(Read("saved.json"));
    EXPECT_EQ(saved["columns"]["Gross"], "Wages");
    EXPECT_EQ(saved["columns"]["Zip"], "Zip code");
    ASSERT_EQ(Tool({"sheet", "--map", PathOf("saved.json"), "-o", PathOf("two.txt"), sheet}).exitCode,
              0);
    EXPECT_EQ(Read("one.txt"), Read("two.txt"));
}

// Row numbers count the blank row 3, so the bad record is reported as row 4. Both of its cells are
// wrong, and the errors are listed by column.
TEST_F(SheetCommand, CheckOfASheetReportsRowsAndColumns) {
    const std::string sheet = Write("pay.csv", Lines({"SSN,Box 1", "123456789,10", "", "12,x"}));
    const Result result = Tool({"check", "--format", "json", "--form", "W-2", sheet});
    EXPECT_EQ(result.exitCode, 1);
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["sheet"]["file"], sheet);
    EXPECT_EQ(json["sheet"]["headerRow"], 1);
    ASSERT_EQ(json["errors"].size(), 2u);
    EXPECT_EQ(json["errors"][0]["row"], 4);
    EXPECT_EQ(json["errors"][0]["column"], "A");
    EXPECT_EQ(json["errors"][1]["column"], "B");

    // An .xls file is refused under the rule SHEET.
    const Result refused = Tool({"check", "--format", "json", Write("pay.xls", "x")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(refused.out)["rule"], "SHEET");

    // An empty sheet has no header row and fails under the same rule.
    const Result noHeader = Tool({"check", "--form", "W-2", Write("empty.csv", "")});
    EXPECT_EQ(noHeader.exitCode, 1);
    EXPECT_NE(noHeader.out.find("RULE SHEET FAILED:\nNo header row"), std::string::npos)
        << noHeader.out;
}

// Verifying a sheet names the import file after the sheet, 2019DM_pay.txt. Its bytes match those
// of verifying the equivalent extract directly.
TEST_F(SheetCommand, VerifyOfASheetWritesTheExtractsImportFile) {
    const std::string sheet = Write("pay.csv", kPay);
    const Result fromSheet = Tool({"verify", "--form", "W-2", sheet});
    ASSERT_EQ(fromSheet.exitCode, 0) << fromSheet.err;
    EXPECT_NE(fromSheet.out.find("Data Extract \"pay.csv\" has been saved as"), std::string::npos);
    EXPECT_NE(fromSheet.out.find("FILE:  2019DM_pay.txt\n"), std::string::npos);
    const std::string extract =
        Write("same.txt", W2Extract({"02134", "123-45-6789", "1,234.50", "100", "90210",
                                     "987654321", "12.34", "-5"}));
    ASSERT_EQ(Tool({"verify", extract}).exitCode, 0);
    EXPECT_EQ(Read("2019DM_pay.txt"), Read("2019DM_same.txt"));
    EXPECT_FALSE(Exists("pay.txt"));  // the equivalent extract is never left behind
}

// A workbook's numbers and dates as an extract carries them; numbers that lost their
// leading zeros get them back with a notice.
TEST_F(SheetCommand, WorkbookNumbersDatesAndLostZeros) {
    // The workbook stores the SSN and zip as numbers, so their leading zeros are lost. 12345678
    // must come back as 012345678, and 2134 as 02134.
    WorkbookSheet book;
    book.name = "Payroll";
    book.header = {"SSN", "Zip", "Box 1", "Statutory employee indicator", "Box 12a code"};
    book.formats = {ColumnFormat::General, ColumnFormat::General, ColumnFormat::TwoDecimals,
                    ColumnFormat::General, ColumnFormat::Text};
    book.rows = {{{CellKind::Number, "12345678"}, {CellKind::Number, "2134"},
                  {CellKind::Number, "1234.5"}, {CellKind::Boolean, "TRUE"}, {CellKind::Text, "D"}}};
    const std::string sheet = Write("pay.xlsx", WorkbookBytes(book));
    const Result written = Tool({"sheet", "--form", "W-2", sheet});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    std::string bits(63, '0');
    // The five mapped columns select fields 10, 18, 19, 29 and 37. The values follow that order,
    // so the Box 12a code "D" precedes the statutory indicator "TRUE".
    for (const std::size_t i : {10, 18, 19, 29, 37}) bits[i] = '1';
    // The TwoDecimals format does not pad the value: 1234.5 stays "1234.5".
    EXPECT_EQ(Read("pay.txt"), Lines({"FORM W-2", "KEY 063" + bits, "{BEGIN DATA}", "02134",
                                      "012345678", "1234.5", "D", "TRUE", "{END DATA}"}));
    const Result checked = Tool({"check", "--format", "json", "--form", "W-2", sheet});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    const nlohmann::json json = nlohmann::json::parse(checked.out);
    EXPECT_EQ(json["sheet"]["sheetName"], "Payroll");
    std::vector<std::string> restored;
    for (const auto& notice : json["notices"]) {
        if (notice["kind"] == "zeros-restored")
            restored.push_back(notice["column"].get<std::string>() + std::to_string(notice["row"].get<int>()));
    }
    // Each zero-restored notice is keyed as column + row. The zip (B2) is expected before the SSN
    // (A2).
    EXPECT_EQ(restored, (std::vector<std::string>{"B2", "A2"}));
    // Naming a sheet the workbook lacks is a failure with exit 1, not a usage error.
    const Result missing = Tool({"check", "--form", "W-2", "--sheet", "Other", sheet});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("no sheet named \"Other\""), std::string::npos) << missing.out;
}

TEST_F(SheetCommand, VerifyFailureNamesRowAndColumn) {
    const std::string sheet = Write("pay.csv", Lines({"SSN,Box 1", "123456789,10", "", "12,x"}));
    const Result result = Tool({"verify", "--form", "W-2", sheet});
    EXPECT_EQ(result.exitCode, 1);
    // Row 4 is the second record, because the blank row 3 holds none. The error gives both the
    // sheet's row and column and the extract's record and field.
    EXPECT_EQ(result.err, "ROW 4, COLUMN A (SSN)\nSHEET = " + sheet +
                              "\n\nRecord # 2, Field # 1\nDestination field \"Social security "
                              "number\" maps to an invalid SSN \"12\"\n");
    // A rejected sheet leaves no import file.
    EXPECT_FALSE(Exists("2019DM_pay.txt"));
}

}  // namespace
}  // namespace ql
