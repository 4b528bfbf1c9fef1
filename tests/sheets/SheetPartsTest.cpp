// A large delimited file is read in parts on several threads: the equivalent extract, the
// rows of its records, the cell findings and any failure are those of one reader going
// through the file from its start, however the parts fall.

#include <gtest/gtest.h>

#include "../extract/Fakes.h"
#include "sheets/SheetRun.h"

namespace ql {
namespace {

using testing::MemoryFileSystem;

constexpr const char* kSheet = "/data/pay.csv";

// What a conversion gave: the extract and where its values came from, or the failure.
struct Outcome {
    // The extract text as one string, so runs that keep it in memory and runs that spill it
    // compare alike.
    std::string text;
    // For each record, the sheet row it came from.
    std::vector<std::uint32_t> rows;
    std::vector<std::string> findings;  // "record/position reason value"
    // The count kept apart from the listed findings.
    std::size_t cellErrors = 0;
    // The failure message, empty when conversion succeeded; a failed run leaves every other field
    // empty.
    std::string failure;

    // The defaulted equality compares every field, so one EXPECT_EQ checks text, rows, findings,
    // counts and failure together.
    bool operator==(const Outcome&) const = default;
};

// Converts the bytes as a W-2 sheet held in a memory file system under kSheet, with the given
// thread count and part size. A SheetFailure is caught and kept as its message, so failing and
// succeeding runs compare through Outcome.
Outcome Convert(const std::string& bytes, unsigned threads, std::size_t partBytes,
                std::optional<std::size_t> headerRow = std::nullopt) {
    MemoryFileSystem files;
    files.files[kSheet] = bytes;
    SheetOptions options;
    options.form = "W-2";
    options.threads = threads;
    options.partBytes = partBytes;
    // An empty headerRow leaves the choice of header row to the conversion.
    options.headerRow = headerRow;
    Outcome outcome;
    try {
        const SheetExtract extract = MakeSheetExtract(files, kSheet, options);
        outcome.text = std::string(extract.text.View());
        outcome.rows = extract.rowOfRecord;
        for (const CellFinding& finding : extract.findings) {
            outcome.findings.push_back(std::to_string(finding.record) + "/" +
                                       std::to_string(finding.position) + " " + finding.reason +
                                       " " + finding.value);
        }
        outcome.cellErrors = extract.cellErrors;
    } catch (const SheetFailure& failure) {
        outcome.failure = failure.what();
    }
    return outcome;
}

std::string Repeated(std::string_view rows, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += rows;
    return text;
}

// SSN and Box 1 map through aliases, Federal withheld and Zip through captions, and Notes maps
// nowhere. Every case therefore mixes used and unused columns.
const std::string kHeader = "SSN,Notes,Box 1,Federal withheld,Zip\r\n";

TEST(SheetParts, ReadInPartsAsFromTheStart) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain rows",
         kHeader + Repeated("123456789,note,100.00,12.00,02134\r\n", 40)},
        {"quoted cells holding delimiters, quotes and line breaks",
         kHeader + Repeated("123456789,\"a, b\",\"1\r\n2\",\"say \"\"x\"\"\",02134\r\n"
                            "987654321,\"\n\",7,,\r\n",
                            30)},
        {"line ends of every kind, empty rows between records",
         kHeader + Repeated("1,a,2,3,4\n\n5,b,6,7,8\r,,,,\r\n9,c,1,2,3\r", 25)},
        {"quotes within unquoted cells mislead the cutting",
         kHeader + Repeated("123456789,5\" wide,1,2,3\r\n987654321,\"x\r\ny\",4,5,6\r\n", 30)},
        {"quoted cells, text after a closing quote, characters past ASCII, empty cells",
         kHeader + Repeated("\"123456789\",\"a\"x,\"caf\xC3\xA9\",\"\",\xC3\xA9t\xC3\xA9,\r\n"
                            ",,,,\r\n\"\",\"\"\r\n\"{BEGIN DATA}\",n,1,2,3\r\n1,2,3,4,",
                            30)},
        {"one quote within an unquoted cell, none after it",
         kHeader + "123456789,5\" wide,1,2,3\r\n" + Repeated("123456789,x,4,5,6\r\n", 60)},
        {"a record longer than a part",
         kHeader + Repeated("1,2,3,4,5\r\n", 30) + "1," + std::string(2000, 'x') + ",3,4,5\r\n" +
             Repeated("1,2,3,4,5\r\n", 30)},
        {"cell errors: characters without a byte, markers, line breaks",
         kHeader + Repeated("123456789,n,\"{END DATA}\",\xE2\x98\x83,\"a\nb\"\r\n"
                            "caf\xC3\xA9,n,1,2,3\r\n",
                            30)},
        {"a header row further down and no line break at the end",
         "title\r\n\r\n" + kHeader + Repeated("1,2,3,4,5\r\n", 60) + "6,7,8,9,10"},
        {"a byte-order mark and invalid text further on",
         "\xEF\xBB\xBF" + kHeader + Repeated("1,2,3,4,5\r\n", 40) + "1,\xFF,3\r\n" +
             Repeated("1,2,3,4,5\r\n", 10)},
        {"a quoted cell never closed",
         kHeader + Repeated("1,2,3,4,5\r\n", 40) + "1,\"open\r\n" + Repeated("1,2,3,4,5\r\n", 10)},
        {"a row with too many columns",
         kHeader + Repeated("1,2,3,4,5\r\n", 40) + std::string(20000, ',') + "\r\n" +
             Repeated("1,2,3,4,5\r\n", 10)},
        {"Windows-1252 text, read on one thread",
         kHeader + Repeated("123456789,caf\xE9,1,2,3\r\n", 40)},
    };
    // Each case is converted on one thread first as the reference. It is then converted again on
    // three threads with parts of 1, 7, 64 and 300 bytes, and each result must equal the reference
    // exactly.
    for (const auto& c : cases) {
        // Only the case whose description starts "a header row" sets row 3, because a title row
        // and an empty row come before its header.
        const std::optional<std::size_t> headerRow =
            std::string_view(c.what).starts_with("a header row") ? std::optional<std::size_t>(3)
                                                                 : std::nullopt;
        const Outcome whole = Convert(c.bytes, 1, 0, headerRow);
        // The reference must give either text or a failure, so a case that yields nothing cannot
        // pass merely by matching itself.
        EXPECT_FALSE(whole.text.empty() && whole.failure.empty()) << c.what;
        // Parts as small as one byte put boundaries inside quoted cells, between the two bytes of
        // CR LF and inside multi-byte characters.
        for (const std::size_t partBytes : {1, 7, 64, 300}) {
            EXPECT_EQ(Convert(c.bytes, 3, partBytes, headerRow), whole)
                << c.what << ", parts of " << partBytes << " bytes";
        }
    }
}

TEST(SheetParts, FindingsKeepTheirRecords) {
    // Every record has a cell error; the parts' findings continue each other's records.
    const std::string bytes = kHeader + Repeated("123456789,n,1,\xE2\x98\x83,3\r\n", 200);
    const Outcome whole = Convert(bytes, 1, 0);
    ASSERT_EQ(whole.findings.size(), 200u);
    // The last finding must name record 200. Part readers must number records from where the
    // previous part ended, not from 1.
    EXPECT_TRUE(whole.findings.back().starts_with("200/")) << whole.findings.back();
    // Two threads with 50-byte parts give many part boundaries across the 200 records.
    EXPECT_EQ(Convert(bytes, 2, 50), whole);
}

}  // namespace
}  // namespace ql
