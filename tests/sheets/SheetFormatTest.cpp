/*
 * Tests how a sheet is classified and opened. It checks how a path and a given-form flag choose a
 * SheetFormat, and the wording of the refusal for formats that are not read. It checks that
 * OpenSheet throws SheetError for formats it will not open, and how column numbers become
 * spreadsheet letters.
 */
#include <gtest/gtest.h>

#include "sheets/SheetReading.h"

namespace ql {
namespace {

// Only the part after the last '/' or '\' counts, and its extension is matched in any case, so
// "dir.csv/EXTRACT" and "C:\a.b\Book.XLSX" follow their last names. A .txt name or a name without
// an extension reads as an extract, but as delimited text once a form is given.
TEST(SheetFormatOfTest, ByTheNameLetterCaseIgnored) {
    const struct {
        const char* name;
        bool formGiven;
        SheetFormat format;
    } cases[] = {
        {"a.csv", false, SheetFormat::Delimited},    {"A.CSV", false, SheetFormat::Delimited},
        {"x/y.tsv", false, SheetFormat::Delimited},  {"y.Tab", true, SheetFormat::Delimited},
        {"W2.txt", false, SheetFormat::Extract},     {"W2.txt", true, SheetFormat::Delimited},
        {"book.xlsx", false, SheetFormat::Workbook}, {"C:\\a.b\\Book.XLSX", false, SheetFormat::Workbook},
        {"old.xls", false, SheetFormat::Refused},    {"calc.ods", true, SheetFormat::Refused},
        {"m.xlsm", false, SheetFormat::Refused},     {"b.xlsb", false, SheetFormat::Refused},
        {"n.numbers", false, SheetFormat::Refused},  {"EXTRACT", false, SheetFormat::Extract},
        {"dir.csv/EXTRACT", false, SheetFormat::Extract},
    };
    // The name is streamed after each check so that a failing case says which path it was.
    for (const auto& c : cases) EXPECT_EQ(SheetFormatOf(c.name, c.formGiven), c.format) << c.name;
}

TEST(SheetRefusalTest, SaysToSaveAsWorkbookOrCsv) {
    for (const char* name : {"old.xls", "calc.ods", "m.xlsm", "n.numbers"}) {
        const std::string sentence = SheetRefusal(name);
        EXPECT_NE(sentence.find(name), std::string::npos) << sentence;
        EXPECT_NE(sentence.find("save the sheet as an Excel workbook (.xlsx) or as CSV (.csv)"), std::string::npos)
            << sentence;
    }
    // Besides the shared advice, the sentence names the refused extension itself.
    EXPECT_NE(SheetRefusal("old.xls").find("files of .xls are not read"), std::string::npos);
}

// The content is valid delimited text, so each throw comes from the format or the sheet name asked
// for, not from the bytes.
TEST(OpenSheetTest, RefusedOrExtractFormatsAreNotOpened) {
    const FileContent content(std::string("a,b\n"));
    EXPECT_THROW(OpenSheet(content, SheetFormat::Refused), SheetError);
    EXPECT_THROW(OpenSheet(content, SheetFormat::Extract), SheetError);
    EXPECT_THROW(OpenSheet(content, SheetFormat::Delimited, "Sheet1"), SheetError);
}

// Letters count in base 26 without a zero digit. 27 = 1×26 + 1 gives "AA", 702 = 26×26 + 26 gives
// "ZZ", and 16384 = 24×676 + 6×26 + 4 gives "XFD".
TEST(ColumnLettersTest, AsSpreadsheetsShowThem) {
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(27), "AA");
    EXPECT_EQ(ColumnLetters(702), "ZZ");
    EXPECT_EQ(ColumnLetters(703), "AAA");
    EXPECT_EQ(ColumnLetters(16384), "XFD");
}

}  // namespace
}  // namespace ql
