/*
 * Tests reading delimited text through OpenSheet with SheetFormat::Delimited. Rows are compared as
 * Describe's strings: the row number, a colon, then the cells joined by "|", as the expected
 * values show. Cases cover delimiter choice from the header line, quoting, line ends, empty and
 * trailing cells, and encoding detection. They also cover failures that carry a row and column,
 * rows read before a failure, the per-cell size limit, and decoding a piece at a time.
 * FindDelimiter is also tested on its own.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "SheetTestSupport.h"
#include "sheets/DelimitedReader.h"

namespace ql {
namespace {

using testing::Describe;
using testing::FailureOf;
using testing::ReadRows;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Reads the bytes as a delimited sheet and returns each row as Describe's string.
std::vector<std::string> Rows(const std::string& bytes) { return Describe(ReadRows(bytes, SheetFormat::Delimited)); }

// Writes each UTF-16 unit as two bytes in the chosen order, after an optional FF FE (little) or FE
// FF (big) mark. A u16string already holds a non-BMP character as a surrogate pair, so lone
// surrogates can be written on purpose to test failures.
std::string Utf16(std::u16string_view text, bool little, bool mark = true) {
    std::string bytes;
    if (mark) bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
};

// The delimiter is the most frequent of tab, semicolon and comma in the header line, outside
// quotes. On a tie, tab beats comma and comma beats semicolon, and with none at all the comma is
// used. Row numbers count records, including skipped empty ones, rather than physical lines: a
// quoted line break keeps the next row at 2. A line made only of delimiters is not taken as the
// header line.
TEST(DelimitedReaderTest, DelimitersLineEndsAndQuoting) {
    const Case cases[] = {
        {"comma, LF", "a,b\n1,2\n", {"1: T:a|T:b", "2: T:1|T:2"}},
        {"semicolon, CR LF", "a;b\r\n1;2\r\n", {"1: T:a|T:b", "2: T:1|T:2"}},
        {"tab, CR", "a\tb\r1\t2\r", {"1: T:a|T:b", "2: T:1|T:2"}},
        {"no line end at the end", "a,b\n1,2", {"1: T:a|T:b", "2: T:1|T:2"}},
        {"tie goes to tab", "a,b;c\tx\n", {"1: T:a,b;c|T:x"}},
        {"comma before semicolon", "a,b;c\n", {"1: T:a|T:b;c"}},
        {"the most frequent wins", "a;b,c,d\n", {"1: T:a;b|T:c|T:d"}},
        {"delimiters in quotes do not count", "\"a;b;c\",d\n", {"1: T:a;b;c|T:d"}},
        {"none: comma", "abc\n", {"1: T:abc"}},
        {"header line after empty lines", "\n\n\"\"\na;b;c,d\n", {"4: T:a|T:b|T:c,d"}},
        {"a line of delimiters is no header line", ";;;\na,b,c\n", {"1: T:;;;", "2: T:a|T:b|T:c"}},
        {"quoted delimiter, quote and line break",
         "\"a,b\",\"say \"\"hi\"\"\",\"line1\nline2\"\nnext\n",
         {"1: T:a,b|T:say \"hi\"|T:line1\nline2", "2: T:next"}},
        {"CR LF inside quotes kept", "\"x\r\ny\"\r\nz", {"1: T:x\r\ny", "2: T:z"}},
        {"empty quoted cell is empty", "\"\",b\n", {"1: |T:b"}},
        {"trailing empty cells left out", "a,,\n", {"1: T:a"}},
        {"empty rows skipped, numbers kept", "a\n,,\n\n\"\"\nb\n", {"1: T:a", "5: T:b"}},
        {"text after a closing quote kept", "\"ab\"c,d\n", {"1: T:abc|T:d"}},
        {"a quote inside a cell is a quote", "a\"b,c\n", {"1: T:a\"b|T:c"}},
        {"blanks kept", " a , b \n", {"1: T: a |T: b "}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\r\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rows(c.bytes), c.rows) << c.name;
}

// Text without a mark is UTF-8 only if all of it is valid UTF-8; otherwise each byte is
// Windows-1252. The bytes 81, 8D, 8F, 90 and 9D, which 1252 leaves undefined, map to the same code
// points. Overlong C0 AF is invalid UTF-8, so that line is read as 1252.
TEST(DelimitedReaderTest, Encodings) {
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" "caf\xC3\xA9,b\n", {"1: T:caf\xC3\xA9|T:b"}},
        {"UTF-8 without mark", "caf\xC3\xA9,\xF0\x9F\x98\x80\n", {"1: T:caf\xC3\xA9|T:\xF0\x9F\x98\x80"}},
        {"Windows-1252", "caf\xE9,\x80,\x9F\n", {"1: T:caf\xC3\xA9|T:\xE2\x82\xAC|T:\xC5\xB8"}},
        {"Windows-1252 undefined bytes kept",
         "\x81\x8D\x8F\x90\x9D\n",
         {"1: T:\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}},
        {"overlong UTF-8 is Windows-1252", "\xC0\xAF\n", {"1: T:\xC3\x80\xC2\xAF"}},
        {"UTF-16LE with tabs", Utf16(u"Name\tWages\r\nAnn\t1,5\u00e9\r\n", true),
         {"1: T:Name|T:Wages", "2: T:Ann|T:1,5\xC3\xA9"}},
        {"UTF-16BE", Utf16(u"a;b\n\u20ac;\U0001F600\n", false), {"1: T:a|T:b", "2: T:\xE2\x82\xAC|T:\xF0\x9F\x98\x80"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rows(c.bytes), c.rows) << c.name;
}

// Rows and columns are 1-based, and column 0 means the failure concerns the whole row. An unclosed
// quote is reported where its cell begins, not at the end of the file. Sixteen thousand three
// hundred eighty-four commas make 16385 cells, one over the limit.
TEST(DelimitedReaderTest, FailuresSayWhere) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t row, column;
        const char* words;
    } cases[] = {
        {"unclosed quote", "a,b\n1,\"open\n2,3\n4,5\n", 2, 2,
         "The quoted cell that begins at row 2, column B is never closed"},
        {"unclosed quote after a quoted line break", "\"x\ny\",b\n1,2,\"c\n", 2, 3, "row 2, column C"},
        {"UTF-16 lone low surrogate", Utf16(u"a\tb\nc\t\xDC00\n", true), 2, 0, "Row 2 is not valid UTF-16 text"},
        {"UTF-16 high surrogate without its pair", Utf16(u"a\nb\nc\xD800x\n", false), 3, 0,
         "Row 3 is not valid UTF-16 text"},
        {"UTF-16 odd byte at the end", Utf16(u"a\nb", true) + "x", 2, 0, "Row 2 is not valid UTF-16"},
        {"UTF-8 mark, broken bytes", "\xEF\xBB\xBF" "a\nb\n\xFF\n", 3, 0, "Row 3 is not valid UTF-8 text"},
        {"too many columns", std::string(16384, ',') + "x\n", 1, 0, "Row 1 has more than 16384 columns"},
    };
    for (const auto& c : cases) {
        const auto failure = FailureOf(c.bytes, SheetFormat::Delimited);
        EXPECT_THAT(failure.message, HasSubstr(c.words)) << c.name;
        EXPECT_EQ(failure.row, c.row) << c.name;
        EXPECT_EQ(failure.column, c.column) << c.name;
    }
}

TEST(DelimitedReaderTest, RowsBeforeAFailureAreRead) {
    const FileContent content(std::string("a\nb\n\"c\n"));
    auto reader = OpenSheet(content, SheetFormat::Delimited);
    SheetRow row;
    EXPECT_TRUE(reader->NextRow(row));
    EXPECT_TRUE(reader->NextRow(row));
    EXPECT_EQ(row.number, 2u);
    // The third record's quote never closes, so the two rows before it come out and only then does
    // NextRow throw. A delimited file has no sheet name.
    EXPECT_THROW(reader->NextRow(row), SheetError);
    EXPECT_EQ(reader->SheetName(), std::nullopt);
}

TEST(DelimitedReaderTest, ACellOver16MiBFails) {
    // (16u << 20) + 1 is 16777217 bytes, one byte over 16 MiB inside a single quoted cell.
    const auto failure = FailureOf("a\n\"" + std::string((16u << 20) + 1, 'x') + "\"\n", SheetFormat::Delimited);
    EXPECT_THAT(failure.message, HasSubstr("row 2, column A holds more than 16 MiB"));
    EXPECT_EQ(failure.row, 2u);
}

// Large files are decoded a piece at a time: cells, quotes and characters that straddle
// the pieces' bounds come out whole, in every encoding.
TEST(DelimitedReaderTest, RowsAcrossDecodedPieces) {
    // Each of the 6000 data rows holds non-ASCII letters and a quoted cell with a tab, CR LF and
    // an emoji, a surrogate pair. This makes it likely that some fall across a piece boundary.
    std::u16string text = u"Name\tNote\r\n";
    for (int i = 0; i < 6000; ++i)
        text += u"\u00e9l\u00e8ve " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                u"\t\"x\ty\r\n\U0001F600\"\r\n";
    for (const bool little : {true, false}) {
        const auto rows = ReadRows(Utf16(text, little), SheetFormat::Delimited);
        ASSERT_EQ(rows.size(), 6001u);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Row i is numbered i + 1, because the header is row 1 and quoted line breaks do not
            // advance the count.
            ASSERT_EQ(rows[i].number, i + 1);
            ASSERT_EQ(rows[i].cells.size(), 2u);
            ASSERT_EQ(rows[i].cells[0].text, "\xC3\xA9l\xC3\xA8ve " + std::to_string((i - 1) % 10));
            ASSERT_EQ(rows[i].cells[1].text, "x\ty\r\n\xF0\x9F\x98\x80");
        }
    }
    std::string latin = "a;b\n";
    // Without a mark and with lone E9 bytes the text is not UTF-8, so 30000 rows are decoded as
    // Windows-1252, again with quoted line breaks.
    for (int i = 0; i < 30000; ++i) latin += "\"caf\xE9\n\";\xE9t\xE9\n";
    const auto rows = ReadRows(latin, SheetFormat::Delimited);
    ASSERT_EQ(rows.size(), 30001u);
    EXPECT_EQ(rows.back().cells[0].text, "caf\xC3\xA9\n");
    EXPECT_EQ(rows.back().cells[1].text, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(rows.back().number, 30001u);
}

// Only the header line counts, so the five commas on the second line are ignored. A quoted line
// break does not end the header, empty input gives a comma, and UTF-16 input is decoded first.
TEST(FindDelimiterTest, FromTheHeaderLine) {
    EXPECT_EQ(FindDelimiter("a;b;c\n1,2,3,4,5\n"), ';');
    EXPECT_EQ(FindDelimiter("\"a\nb\";c\n"), ';');
    EXPECT_EQ(FindDelimiter(""), ',');
    EXPECT_EQ(FindDelimiter(Utf16(u"a\tb", true)), '\t');
}

}  // namespace
}  // namespace ql
