// A sheet run as its equivalent extract: the same report and import file, every entry at
// its row and column, the cell rules, zeros put back, the sheet failures and verify's
// message. The sheets come from an in-memory reader.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../extract/Fakes.h"
#include "extract/CheckExtract.h"
#include "sheets/SheetRun.h"

namespace ql {
namespace {

using testing::MemoryFileSystem;
using testing::MemoryStore;
using testing::RecordingFeedback;

// Serves prepared rows in order and skips rows with no cells, keeping their numbers. Callers
// therefore see gaps in the row numbers where empty rows were. The sheet name is whatever was
// given.
class FakeReader final : public ISheetReader {
public:
    FakeReader(std::vector<SheetRow> rows, std::optional<std::string> name)
        : rows_(std::move(rows)), name_(std::move(name)) {}
    bool NextRow(SheetRow& row) override {
        // next_ moves past skipped rows too, so each call resumes after the last row it handed
        // out.
        while (next_ < rows_.size()) {
            row = rows_[next_++];
            if (!row.cells.empty()) return true;
        }
        return false;
    }
    std::optional<std::string> SheetName() const override { return name_; }

private:
    std::vector<SheetRow> rows_;
    std::optional<std::string> name_;
    std::size_t next_ = 0;
};

// A cell read as text keeps exactly what it says.
SheetCell T(std::string text) {
    return {CellKind::Text, std::move(text)};
}
// A cell read as a number, whose leading zeros the sheet has already lost.
SheetCell N(std::string digits) {
    return {CellKind::Number, std::move(digits)};
}

SheetRow R(std::size_t number, std::vector<SheetCell> cells) {
    return {number, std::move(cells)};
}

constexpr const char* kSheet = "/data/pay.csv";
constexpr const char* kImportName = "/data/pay.txt";

// The in-memory files, store and feedback are shared by Check, CheckText and Verify. A sheet and
// its plain extract can therefore be checked against the same state and compared.
struct SheetFixture : ::testing::Test {
    MemoryFileSystem files;
    MemoryStore store;
    RecordingFeedback feedback;

    // Placeholder bytes are put at kSheet so that opening the file succeeds. The open callback
    // ignores the content, format and sheet name it is given.
    SheetOptions Options(std::vector<SheetRow> rows, std::string form = "W-2") {
        files.files[kSheet] = "(read by the fake)";
        SheetOptions options;
        options.form = std::move(form);
        // The rows are moved into the callback once and copied into a new FakeReader on each call.
        // Every check, verify or preview then reads them from the first row again.
        options.open = [rows = std::move(rows)](const FileContent&, SheetFormat, const std::string&) {
            return std::make_unique<FakeReader>(rows, std::nullopt);
        };
        return options;
    }

    ExtractReport Check(const SheetOptions& options) {
        return CheckSheet(files, kSheet, options, ValueContext{}, feedback);
    }

    // Checks a plain extract through CheckExtract, giving the reference that sheet runs are
    // compared with.
    ExtractReport CheckText(const std::string& text) {
        files.files["/data/same.txt"] = text;
        VerificationRun run(files, store);
        return CheckExtract(run, "/data/same.txt", ValueContext{}, feedback);
    }

    // The verify failure's message, or the import file's bytes.
    std::string Verify(const SheetOptions& options) {
        // VerifySheet gets the SheetFiles wrapper and VerificationRun is built on it, so the
        // import file is written through that wrapper into the memory files.
        SheetFiles sheetFiles(files);
        VerificationRun run(sheetFiles, store);
        try {
            VerifySheet(run, sheetFiles, kSheet, options, ValueContext{}, feedback);
            run.SaveImportFile(feedback);
        } catch (const Failure& failure) {
            // Any Failure becomes "FAILED " plus its message, so tests can compare failures and
            // import bytes as strings.
            return std::string("FAILED ") + failure.what();
        }
        return files.files.at("/data/2019DM_pay.txt");
    }
};

// A small W-2 sheet: columns in their own order, an extra column, an empty row between
// records, a value the rules reject and values they change.
std::vector<SheetRow> SmallW2() {
    // The header is at row 2, so the header row is found as the first row with cells. Row 5's
    // "12.3.4" is the rejected currency value, and row 6 leaves Federal withheld and Zip empty.
    return {
        R(1, {}),
        R(2, {T("Emp SSN"), T("Notes"), T("Box 1"), T("Federal withheld"), T("Zip")}),
        R(3, {T("123-45-6789"), T("first"), T("1,234.50"), T("100"), T("02134")}),
        R(4, {}),
        R(5, {T("987654321"), T(""), T("12.3.4"), T("-5"), T("90210")}),
        R(6, {T("123456789"), T("again"), T("7"), T(""), T("")}),
    };
}

// "Emp SSN" is neither a caption nor an alias, so without this mapping file the column would not
// map to the SSN field.
SheetOptions WithMap(SheetOptions options) {
    MappingFile map;
    map.columns = {{"Emp SSN", "Social security number"}};
    options.map = map;
    return options;
}

// The W-2 extract that says the same: Zip code (10), SSN (18), Wages (19), Federal
// withheld (20), in catalogue order.
std::string SmallW2Extract() {
    std::string bits(63, '0');
    for (const std::size_t i : {10, 18, 19, 20}) bits[i] = '1';
    // "063" is followed by a 63-character key. Each record then has four lines in key order, and
    // record 3's empty cells become empty lines.
    return "FORM W-2\r\nKEY 063" + bits +
           "\r\n{BEGIN DATA}\r\n"
           "02134\r\n123-45-6789\r\n1,234.50\r\n100\r\n"
           "90210\r\n987654321\r\n12.3.4\r\n-5\r\n"
           "\r\n123456789\r\n7\r\n\r\n"
           "{END DATA}\r\n";
}

TEST_F(SheetFixture, SheetReportsAsItsExtractWithRowsAndColumns) {
    // Both runs start from the same fixture, so any difference comes from reading a sheet instead
    // of extract text.
    const ExtractReport sheet = Check(WithMap(Options(SmallW2())));
    const ExtractReport extract = CheckText(SmallW2Extract());
    EXPECT_EQ(sheet.records, extract.records);
    EXPECT_EQ(sheet.errorCount, extract.errorCount);
    EXPECT_EQ(sheet.noticeCount, extract.noticeCount);
    ASSERT_EQ(sheet.errors.size(), 1u);
    // Sheet and extract give the same extract lines, so the line numbers agree. Only the sheet run
    // can add a row and column.
    EXPECT_EQ(sheet.errors[0].line, extract.errors[0].line);
    EXPECT_EQ(sheet.errors[0].reason, extract.errors[0].reason);
    // "12.3.4" is in sheet row 5, and Box 1 is the third header, column C.
    EXPECT_EQ(sheet.errors[0].row, 5u);
    EXPECT_EQ(sheet.errors[0].column, "C");
    // A plain extract has no sheet row, so its row stays 0.
    EXPECT_EQ(extract.errors[0].row, 0u);
    ASSERT_EQ(sheet.notices.size(), extract.notices.size());
    for (std::size_t i = 0; i < sheet.notices.size(); ++i) {
        EXPECT_EQ(sheet.notices[i].line, extract.notices[i].line);
        EXPECT_EQ(sheet.notices[i].kind, extract.notices[i].kind);
        EXPECT_NE(sheet.notices[i].row, 0u);
    }
    ASSERT_EQ(sheet.totals.size(), extract.totals.size());
    for (std::size_t i = 0; i < sheet.totals.size(); ++i) EXPECT_TRUE(sheet.totals[i].sum == extract.totals[i].sum);
    ASSERT_TRUE(sheet.sheet);
    // Row 1 is empty, so the header is found at row 2, and all five header columns are listed,
    // mapped or not.
    EXPECT_EQ(sheet.sheet->headerRow, 2u);
    EXPECT_EQ(sheet.sheet->columns.size(), 5u);
    EXPECT_EQ(sheet.extract, kSheet);
}

TEST_F(SheetFixture, VerifyWritesTheExtractsImportFile) {
    std::vector<SheetRow> rows = SmallW2();
    // rows[4] is sheet row 5, and cells[2] is its Box 1 value.
    rows[4].cells[2] = T("12.34");  // no rejected value
    const std::string fromSheet = Verify(WithMap(Options(rows)));
    std::string text = SmallW2Extract();
    // The same value is replaced in the plain extract so that both runs see the same values.
    text.replace(text.find("12.3.4"), 6, "12.34");
    files.files["/data/same.txt"] = text;
    VerificationRun run(files, store);
    run.Verify("/data/same.txt", ValueContext{}, feedback);
    run.SaveImportFile(feedback);
    // Equal bytes mean a verified sheet writes exactly the import file its equivalent extract
    // would.
    EXPECT_EQ(fromSheet, files.files.at("/data/2019DM_same.txt"));
    EXPECT_EQ(store.textDirectory, "/data/");
}

TEST_F(SheetFixture, VerifyNamesTheRowAndColumnOfTheFirstError) {
    // The location line names the row, column letter and header, and the SHEET line replaces the
    // extract's own file line. "Field # 3" follows from the record's line order: Zip code, SSN,
    // then Wages.
    EXPECT_EQ(Verify(WithMap(Options(SmallW2()))),
              "FAILED ROW 5, COLUMN C (Box 1)\r\nSHEET = /data/pay.csv\r\n\r\n"
              "Record # 2, Field # 3\r\n"
              "Destination field \"Wages\" maps to an invalid currency value \"12.3.4\"");
}

// Each cell sits in column A of row 2 of a one-record 1099-INT sheet. Accepted text is stored in
// Windows-1252, so the expected stored bytes differ from the UTF-8 cell.
TEST_F(SheetFixture, CellRulesAndTheirErrors) {
    const struct {
        SheetCell cell;
        std::string reason;      // empty: accepted
        std::string stored;      // the extract's value when accepted
    } cases[] = {
        {T("caf\xC3\xA9 \xE2\x82\xAC"), "", "caf\xE9 \x80"},
        {T("\xE2\x98\x83 snow"), "character without a Windows-1252 byte", ""},
        {T("two\nlines"), "line break in a cell", ""},
        {T("  {end data} "), "data marker in a cell", ""},
        {T("{Begin Data}"), "data marker in a cell", ""},
        {{CellKind::Error, "#N/A"}, "error value in a cell", ""},
    };
    for (const auto& c : cases) {
        const SheetOptions options =
            Options({R(1, {T("Name line 1"), T("Taxpayer id")}), R(2, {c.cell, T("12-3456789")})},
                    "1099-INT");
        const ExtractReport report = Check(options);
        if (c.reason.empty()) {
            EXPECT_EQ(report.errorCount, 0u) << c.cell.text;
            const SheetExtract extract = MakeSheetExtract(files, kSheet, options);
            // The accepted value must appear as a whole line of the extract, enclosed by line
            // ends.
            EXPECT_NE(extract.text.View().find("\r\n" + c.stored + "\r\n"), std::string::npos);
            continue;
        }
        ASSERT_EQ(report.errors.size(), 1u) << c.cell.text;
        EXPECT_EQ(report.errors[0].reason, c.reason);
        EXPECT_EQ(report.errors[0].row, 2u);
        EXPECT_EQ(report.errors[0].column, "A");
        EXPECT_EQ(report.errors[0].line, 4u);
        const std::string message = Verify(options);
        // 38 is the length of the expected first line including its CR LF.
        EXPECT_EQ(message.substr(0, 38), "FAILED ROW 2, COLUMN A (Name line 1)\r\n") << message;
    }
}

TEST_F(SheetFixture, LostLeadingZerosComeBackWithANotice) {
    // Number cells come back padded with zeros to the field's width: 2134 becomes 02134, 12
    // becomes 0012, and 12345678 becomes 012345678. Row 3's zip code and extension are already
    // full width, so they give no notice.
    const SheetOptions options = Options(
        {R(1, {T("SSN"), T("Zip code"), T("Zip code extension"), T("Wages")}),
         R(2, {N("12345678"), N("2134"), N("12"), N("100")}),
         R(3, {T("12345678"), N("12345"), N("1234"), N("5")})});
    const ExtractReport report = Check(options);
    std::vector<std::pair<std::size_t, std::string>> restored;
    for (const ReportNotice& notice : report.notices) {
        if (notice.kind == NoticeKind::ZerosRestored)
            restored.emplace_back(notice.row, notice.column + "=" + notice.stored);
    }
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {2, "B=02134"}, {2, "C=0012"}, {2, "A=012345678"}};
    EXPECT_EQ(restored, expected);  // in line order: Zip code (10) before SSN (18)
    ASSERT_EQ(report.errors.size(), 1u);  // a text cell keeps what it says
    EXPECT_EQ(report.errors[0].row, 3u);
    EXPECT_EQ(NoticeKindName(NoticeKind::ZerosRestored), "zeros-restored");
}

TEST_F(SheetFixture, SheetFailuresStopBeforeAnyValue) {
    // Builds an open callback that throws the given SheetError, standing for a reader that cannot
    // parse the file.
    const auto failing = [](SheetError error) {
        return [error](const FileContent&, SheetFormat, const std::string&) -> std::unique_ptr<ISheetReader> {
            throw error;
        };
    };
    // Both rows are empty, so FakeReader hands out none and no header row can be found.
    SheetOptions noHeader = Options({R(1, {}), R(2, {})});
    // The fake has rows 1 and 3 only, so asking for header row 2 meets an empty row.
    SheetOptions emptyRow = Options({R(1, {T("SSN")}), R(3, {T("1")})});
    emptyRow.headerRow = 2;
    SheetOptions unreadable = Options({});
    unreadable.open = failing(SheetError("The quote that begins at row 4, column B is never closed.", 4, 2));
    SheetOptions sheetOfText = Options({R(1, {T("SSN")})});
    // A sheet name is asked for although kSheet is a .csv path, which is read as delimited text.
    sheetOfText.sheetName = "Payroll";
    const struct {
        SheetOptions options;
        std::string message;
    } cases[] = {
        {noHeader, "No header row: the sheet has no row with a non-empty cell."},
        {sheetOfText, "The sheet \"Payroll\" was asked for, but delimited text has no sheets: "
                      "only a workbook (.xlsx) has."},
        {emptyRow, "No header row: row 2 of the sheet is empty."},
        {unreadable, "The quote that begins at row 4, column B is never closed."},
    };
    for (const auto& c : cases) {
        // Each failure comes before any record is read. The report carries rule SHEET, the message
        // with a SHEET line, and zero records, and verify fails with the same message.
        const ExtractReport report = Check(c.options);
        EXPECT_EQ(report.rule, "SHEET");
        EXPECT_EQ(report.message, c.message + "\r\n\r\nSHEET = /data/pay.csv");
        EXPECT_EQ(report.records, 0u);
        EXPECT_EQ(Verify(c.options), "FAILED " + c.message + "\r\n\r\nSHEET = /data/pay.csv");
    }
    // With the file gone, the open callback is never reached and the file system's own error is
    // reported, with the path as the memory file system shows it.
    files.files.erase(kSheet);
    SheetOptions missing;
    missing.form = "W-2";
    EXPECT_EQ(Check(missing).message,
              "Cannot open file \"/mem//data/pay.csv\". No such file or directory\r\n\r\n"
              "SHEET = /data/pay.csv");
}

TEST_F(SheetFixture, ReportsShowRowAndColumn) {
    const ExtractReport report = Check(WithMap(Options(SmallW2())));
    const std::string text = ReportText(report, true);
    EXPECT_EQ(text.substr(0, 22), "SHEET = /data/pay.csv\n");
    EXPECT_NE(text.find("LINE  ROW  COLUMN  RECORD"), std::string::npos) << text;
    EXPECT_NE(text.find("\n10    5    C       2 "), std::string::npos) << text;
    const std::string csv = ReportCsv(report, true);
    EXPECT_NE(csv.find(",firstRecord,row,column\r\n"), std::string::npos);
    EXPECT_NE(csv.find(",invalid currency value,,,5,C\r\n"), std::string::npos) << csv;
    EXPECT_NE(ReportHtml(report, true).find("<td>10</td><td>5</td><td>C</td>"), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(ReportJson(report, true));
    EXPECT_EQ(json["sheet"]["file"], kSheet);
    EXPECT_TRUE(json["sheet"]["sheetName"].is_null());
    EXPECT_EQ(json["sheet"]["headerRow"], 2);
    EXPECT_EQ(json["sheet"]["columns"][1]["header"], "Notes");
    // Notes is listed among the sheet's columns with a null index because it maps to no field.
    EXPECT_TRUE(json["sheet"]["columns"][1]["index"].is_null());
    EXPECT_EQ(json["sheet"]["columns"][2]["caption"], "Wages");
    EXPECT_EQ(json["errors"][0]["row"], 5);
    EXPECT_EQ(json["errors"][0]["column"], "C");
    EXPECT_EQ(json["errors"][0]["line"], 10);

    // A plain extract's JSON has a null sheet and null row and column, so consumers can tell the
    // two kinds of run apart.
    const nlohmann::json plain = nlohmann::json::parse(ReportJson(CheckText(SmallW2Extract()), true));
    EXPECT_TRUE(plain["sheet"].is_null());
    EXPECT_TRUE(plain["errors"][0]["row"].is_null());
    EXPECT_TRUE(plain["errors"][0]["column"].is_null());

    // Even a sheet failure with no rows gives parseable JSON under the SHEET rule.
    const nlohmann::json failed = nlohmann::json::parse(ReportJson(Check(Options({})), true));
    EXPECT_EQ(failed["rule"], "SHEET");
}

TEST_F(SheetFixture, PreviewShowsHeaderFirstValuesAndRecordCount) {
    // The form is left empty so that the preview proposes one from the headers.
    SheetOptions options = Options(SmallW2(), "");
    const SheetPreview preview = PreviewSheet(files, kSheet, options);
    EXPECT_EQ(preview.header.number, 2u);
    ASSERT_EQ(preview.firstValues.size(), 5u);
    // One list of values per header column, taken from the records under the header; the empty row
    // 4 is not a record.
    EXPECT_EQ(preview.firstValues[0], (std::vector<std::string>{"123-45-6789", "987654321", "123456789"}));
    EXPECT_EQ(preview.firstValues[1], (std::vector<std::string>{"first", "", "again"}));
    EXPECT_EQ(preview.records, 3u);
    EXPECT_EQ(preview.proposedForm, "W-2");
    options.headerRow = 3;
    // With row 3 taken as the header, only rows 5 and 6 remain below it.
    EXPECT_EQ(PreviewSheet(files, kSheet, options).firstValues[0].size(), 2u);
}

TEST_F(SheetFixture, ValueErrorBeforeACellErrorStopsVerifyFirst) {
    const SheetOptions options = Options({R(1, {T("Name line 1"), T("Interest income")}),
                                          R(2, {T("A"), T("x")}),
                                          R(3, {T("two\nlines"), T("1")})},
                                         "1099-INT");
    // Row 2's invalid value comes before row 3's line break, so verify reports the first error in
    // record order, whether it is a value error or a cell error.
    EXPECT_EQ(Verify(options).substr(0, 42), "FAILED ROW 2, COLUMN B (Interest income)\r\n");
}

// Rows made as they are read, so that the test holds no sheet of its own.
class ManyRows final : public ISheetReader {
public:
    // Produces rows_ + 1 rows: a header row numbered 1, then rows 2 to rows_ + 1.
    explicit ManyRows(std::size_t rows) : rows_(rows) {}
    bool NextRow(SheetRow& row) override {
        if (next_ > rows_) return false;
        row.number = next_ + 1;
        // Each value is 100 copies of one letter, which goes round the alphabet as next_ grows.
        row.cells = {next_ == 0 ? T("First name") : T(std::string(100, 'a' + next_ % 26))};
        ++next_;
        return true;
    }
    std::optional<std::string> SheetName() const override { return std::nullopt; }

private:
    std::size_t rows_;
    std::size_t next_ = 0;
};

class ScratchInMemory final : public IScratchFile {
public:
    explicit ScratchInMemory(std::size_t& writes) : writes_(writes) {}
    // Counts each write and checks that it stays within kSheetExtractInMemory plus 1 MiB, so the
    // extract is written in bounded pieces.
    bool Write(std::string_view bytes) override {
        ++writes_;
        EXPECT_LE(bytes.size(), kSheetExtractInMemory + (std::size_t{1} << 20));
        bytes_ += bytes;
        return true;
    }
    // Hands over the collected bytes, leaving the scratch object empty.
    FileContent Finish() override { return FileContent(std::move(bytes_)); }

private:
    std::size_t& writes_;
    std::string bytes_;
};

class FilesWithScratch final : public MemoryFileSystem {
public:
    std::size_t scratchFiles = 0;
    std::size_t scratchWrites = 0;
    // Counts each scratch file opened; the plain MemoryFileSystem used for comparison does not
    // supply these scratch files.
    std::unique_ptr<IScratchFile> NewScratchFile() override {
        ++scratchFiles;
        return std::make_unique<ScratchInMemory>(scratchWrites);
    }
};

// 120000 rows of 100-byte values are run once through a file system with a scratch file and once
// through a plain one. Both must give the same extract text.
TEST(SheetExtracts, LargeOnesGoToAScratchFilePieceByPiece) {
    static constexpr std::size_t kRows = 120000;  // about 12 MiB of values
    SheetOptions options;
    options.form = "W-2";
    options.open = [](const FileContent&, SheetFormat, const std::string&) {
        return std::make_unique<ManyRows>(kRows);
    };
    FilesWithScratch scratch;
    scratch.files[kSheet] = "x";
    MemoryFileSystem memory;
    memory.files[kSheet] = "x";
    const SheetExtract spilled = MakeSheetExtract(scratch, kSheet, options);
    const SheetExtract kept = MakeSheetExtract(memory, kSheet, options);
    EXPECT_EQ(scratch.scratchFiles, 1u);
    // More than four writes shows the extract went out in pieces rather than as one block.
    EXPECT_GT(scratch.scratchWrites, 4u);
    EXPECT_EQ(spilled.records, kRows);
    // The header is row 1, so the last of 120000 records comes from row 120001.
    EXPECT_EQ(spilled.rowOfRecord.back(), kRows + 1);
    EXPECT_TRUE(spilled.text.View() == kept.text.View());
    RecordingFeedback feedback;
    // The spilled extract must also check cleanly, with every record counted.
    const ExtractReport report = CheckSheet(scratch, kSheet, options, ValueContext{}, feedback);
    EXPECT_EQ(report.records, kRows);
    EXPECT_EQ(report.errorCount, 0u);
}

// A sheet rewritten while it was read gives nothing at all.
class ChangingSheetFiles final : public MemoryFileSystem {
public:
    // The change probe always reports a change, so every read of the sheet looks rewritten.
    FileContent ReadFile(const std::string& path) override {
        FileContent content(ReadWholeFile(path));
        content.SetChangeProbe([] { return true; });
        return content;
    }
};

TEST(SheetExtracts, SheetThatChangedWhileReadFails) {
    ChangingSheetFiles files;
    files.files[kSheet] = "x";
    SheetOptions options;
    options.form = "W-2";
    options.open = [](const FileContent&, SheetFormat, const std::string&) {
        return std::make_unique<FakeReader>(std::vector<SheetRow>{R(1, {T("SSN")}), R(2, {T("1")})},
                                            std::nullopt);
    };
    RecordingFeedback feedback;
    // The fake's rows are valid, so the failure can only come from the change probe.
    const ExtractReport report = CheckSheet(files, kSheet, options, ValueContext{}, feedback);
    EXPECT_EQ(report.rule, "SHEET");
    EXPECT_EQ(report.message, "The sheet changed while it was being read; nothing was saved.\r\n\r\n"
                              "SHEET = /data/pay.csv");
}

TEST(SheetNames, ExtractAndImportNames) {
    // Only the last name's extension is replaced, or ".txt" is appended, so a dot in a directory
    // is left alone.
    EXPECT_EQ(ImportNameFor("/d/pay.csv"), "/d/pay.txt");
    EXPECT_EQ(ImportNameFor("/d.x/pay"), "/d.x/pay.txt");
    EXPECT_EQ(DefaultExtractFileFor("/d/pay.xlsx"), "/d/pay.txt");
    // A sheet that is itself .txt, in any case, gets ".extract.txt" so the extract does not
    // overwrite it.
    EXPECT_EQ(DefaultExtractFileFor("/d/pay.txt"), "/d/pay.extract.txt");
    EXPECT_EQ(DefaultExtractFileFor("/d/pay.TXT"), "/d/pay.extract.txt");
    // SheetMessage swaps the EXTRACT line for the location line followed by a SHEET line with the
    // sheet's path.
    EXPECT_EQ(SheetMessage("X.\r\n\r\nEXTRACT = /d/pay.txt", "/d/pay.txt", "/d/pay.csv", "ROW 2, COLUMN A (N)"),
              "X.\r\n\r\nROW 2, COLUMN A (N)\r\nSHEET = /d/pay.csv");
}

}  // namespace
}  // namespace ql
