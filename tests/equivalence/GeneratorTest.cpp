// The generators the sheet equivalence tests stand on: extracts whose values the rules
// accept, note or reject as asked, and sheets that hold exactly the extract's values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EquivalenceSupport.h"

namespace ql {
namespace {

using testing::Tool;

// Works out each sequence's length from its lead byte alone and checks that every following byte
// matches 10xxxxxx. Bytes 0x80 to 0xC1 get length 0 and fail at once. For example, "\xC3\xA9"
// passes, while a lone Windows-1252 byte such as 0xDC fails, because the byte after it is not a
// continuation.
bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC2 ? 2
                                                  : 0;
        // A sequence cut short by the end of the input also fails.
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Each Windows-1252 byte is re-encoded as one UTF-8 character: ASCII passes unchanged, 0x80
// becomes three bytes, and 0xA0 and 0xFF become two bytes each. Bytes that already form UTF-8
// ("\xC3\xA9") are not passed through but taken as two Windows-1252 letters, giving four bytes.
TEST(SheetGenerator, Windows1252BytesBecomeTheirCharacters) {
    EXPECT_EQ(bench::Windows1252ToUtf8("PLAIN"), "PLAIN");
    EXPECT_EQ(bench::Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(bench::Windows1252ToUtf8("\x93Q\x94"), "\xE2\x80\x9CQ\xE2\x80\x9D");
    EXPECT_EQ(bench::Windows1252ToUtf8("M\xDCLLER"), "M\xC3\x9CLLER");  // Ü
    EXPECT_EQ(bench::Windows1252ToUtf8("\xA0\xFF"), "\xC2\xA0\xC3\xBF");
    EXPECT_EQ(bench::Windows1252ToUtf8("\xC3\xA9"), "\xC3\x83\xC2\xA9");  // two letters
}

// A workbook cell is typed only where the sheet reader gives back the extract's text.
TEST(SheetGenerator, TypedCellsOnlyWhereTheyReadBackAsTheExtractsText) {
    // A value stays text wherever a typed cell would read back differently: 1234.50 and 12.340
    // would lose a trailing zero, 007 its leading zeros, and 1e3, $1,234.56 and 12/31/2019 are not
    // plain numbers or MMDDYYYY dates. 02291980 is a real leap day and becomes a date, while
    // 02302019 stays text. Codes n and $ stay text even for digits.
    const struct {
        char code;
        std::string value;
        CellKind kind;
    } cases[] = {
        {'c', "123.45", CellKind::Number},   {'c', "1234.50", CellKind::Text},
        {'c', "$1,234.56", CellKind::Text},  {'C', "-12.5", CellKind::Number},
        {'w', "0", CellKind::Number},        {'w', "4999", CellKind::Number},
        {'w', "007", CellKind::Text},        {'w', "1e3", CellKind::Text},
        {'#', "12.345", CellKind::Number},   {'#', "12.340", CellKind::Text},
        {'D', "12312019", CellKind::Date},   {'b', "02291980", CellKind::Date},
        {'d', "02302019", CellKind::Text},   {'d', "123119", CellKind::Text},
        {'d', "12/31/2019", CellKind::Text}, {'n', "123456789", CellKind::Text},
        {'$', "12345", CellKind::Text},      {'c', "", CellKind::Empty},
    };
    for (const auto& c : cases) {
        const SheetCell cell = bench::TypedCell(c.code, c.value);
        EXPECT_EQ(cell.kind, c.kind) << c.code << " " << c.value;
        // An empty cell's text is not compared; only its kind matters.
        if (c.kind != CellKind::Empty) {
            EXPECT_EQ(cell.text, c.value);
        }
    }
}

// A request with no seed or awkward values is enough to test the reading. Records hold values only
// for the selected fields, in catalogue order, while formFields still counts every field of the
// form.
TEST(SheetGenerator, ReadsBackTheExtractsRecords) {
    bench::ExtractRequest request;
    request.form = "1098-E";
    request.records = 4;
    request.selected = {true, false, true};
    const bench::ExtractRecords records = bench::ReadExtractRecords(bench::ExtractText(request));
    EXPECT_EQ(records.form, "1098-E");
    EXPECT_EQ(records.formFields, FormFields(*FindFormIndex("1098-E")).size());
    EXPECT_EQ(records.selected, (std::vector<std::size_t>{0, 2}));
    ASSERT_EQ(records.records.size(), 4u);
    for (const auto& values : records.records) EXPECT_EQ(values.size(), 2u);
}

// Rows of delimited text as a reader sees them: the header where the placement says, one
// line per record at its row, blank lines between.
TEST(SheetGenerator, DelimitedRowsStandWhereThePlacementSays) {
    // The same extract, which includes rejected values, is laid out in every delimited sheet form;
    // the workbook forms are skipped.
    const std::string extract = GeneratedExtract(*FindFormIndex("W-2"), true);
    for (const SheetForm& sheet : kSheetForms) {
        if (sheet.workbook) continue;
        SCOPED_TRACE(sheet.name);
        bench::SheetPlacement placement;
        const std::string bytes = SheetBytes(extract, sheet, placement);
        const bench::ExtractRecords records = bench::ReadExtractRecords(extract);
        ASSERT_EQ(placement.rowOfRecord.size(), records.records.size());
        std::size_t mapped = 0;
        // A columnOfField entry of 0 means the field has no column; the others are column numbers
        // counted from 1.
        for (const std::size_t column : placement.columnOfField) mapped += column != 0 ? 1 : 0;
        EXPECT_EQ(mapped, records.selected.size());
        // Every selected field gets exactly one column, and the layout adds its extra columns of
        // other data.
        EXPECT_EQ(placement.header.size(), mapped + sheet.layout.extraColumns);
        switch (sheet.layout.encoding) {
            case bench::TextEncoding::Windows1252:
                // The generated extract holds Windows-1252 text, so its non-ASCII bytes make the
                // file invalid as UTF-8.
                EXPECT_FALSE(IsValidUtf8(bytes)) << "read as Windows-1252, not as UTF-8";
                break;
            case bench::TextEncoding::Utf16LeBom:
                EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
                break;
            case bench::TextEncoding::Utf8Bom:
                EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
                EXPECT_TRUE(IsValidUtf8(bytes));
                break;
            case bench::TextEncoding::Utf8:
                EXPECT_TRUE(IsValidUtf8(bytes));
                break;
        }
        // The count runs only for plain UTF-8, since in UTF-16 the line end bytes are interleaved
        // with zero bytes and a byte search for "\r\n" would not find them.
        if (sheet.layout.encoding == bench::TextEncoding::Utf8) {
            // No value holds a line break, so each row is one line.
            std::size_t lines = 0;
            for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2)
                ++lines;
            // Every line, including the header and any blank lines, ends with CR LF, so the number
            // of line ends equals the last record's row number.
            EXPECT_EQ(lines, placement.rowOfRecord.back());
        }
    }
}

// The workbook holds typed cells, and the reader gives back every value as the extract
// has it, at the row and column of the placement.
TEST(SheetGenerator, WorkbookCellsReadBackAsTheExtractsValues) {
    // Each workbook form is read back through the sheet reader, row by row.
    const int form = *FindFormIndex("W-2");
    const std::string extract = GeneratedExtract(form, true);
    const bench::ExtractRecords records = bench::ReadExtractRecords(extract);
    for (const SheetForm& sheet : kSheetForms) {
        if (!sheet.workbook) continue;
        SCOPED_TRACE(sheet.name);
        bench::SheetPlacement placement;
        const FileContent content(SheetBytes(extract, sheet, placement));
        const std::unique_ptr<ISheetReader> reader = OpenSheet(content, SheetFormat::Workbook);
        SheetRow row;
        ASSERT_TRUE(reader->NextRow(row));
        // Row numbers match the placement while rows are read one after another, so the reader
        // returns rows carrying their sheet row numbers and skips blank rows.
        EXPECT_EQ(row.number, placement.headerRow);
        std::size_t typed = 0;
        for (std::size_t record = 1; record <= records.records.size(); ++record) {
            ASSERT_TRUE(reader->NextRow(row));
            ASSERT_EQ(row.number, placement.rowOfRecord[record - 1]);
            for (std::size_t k = 0; k < records.selected.size(); ++k) {
                // The field's catalogue index comes from records.selected[k], and its column,
                // counted from 1, from the placement.
                const std::size_t column = placement.columnOfField[records.selected[k]];
                const SheetCell cell =
                    column <= row.cells.size() ? row.cells[column - 1] : SheetCell{};
                EXPECT_EQ(cell.text, bench::Windows1252ToUtf8(records.records[record - 1][k]));
                typed += cell.kind == CellKind::Number || cell.kind == CellKind::Date ? 1 : 0;
            }
        }
        EXPECT_FALSE(reader->NextRow(row));
        // "Workbook" must hold at least one number or date cell, and "WorkbookOfText" none.
        EXPECT_EQ(typed > 0, sheet.layout.typedCells) << typed << " typed cells";
    }
}

// The extracts verify compares are accepted whole, with notices to carry through; those
// check compares also have rejected values. Every offered form.
TEST(ExtractGenerator, AwkwardExtractsAreAcceptedAndRejectedOnesAreNot) {
    // FreshFolder clears leftovers first; every pass overwrites the same file.
    const std::filesystem::path folder = FreshFolder("ql-extract-generator");
    for (int form = kFirstOfferedForm; form < kFormCount; ++form) {
        SCOPED_TRACE(FormNames[form]);
        for (const bool rejected : {false, true}) {
            const std::string file = (folder / "EXTRACT.txt").string();
            WriteBytes(file, GeneratedExtract(form, rejected));
            const testing::Result result = Tool({"check", "--format", "json", file});
            const nlohmann::json report = nlohmann::json::parse(result.out);
            EXPECT_TRUE(report["rule"].is_null()) << report["message"];
            // All 15 generated records are read whether or not rejected values are added.
            EXPECT_EQ(report["records"], 15);
            if (rejected) {
                EXPECT_GT(report["errorCount"].get<int>(), 0);
            } else {
                EXPECT_EQ(report["errorCount"], 0) << report["errors"].dump();
            }
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ql
