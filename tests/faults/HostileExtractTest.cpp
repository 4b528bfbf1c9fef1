// Extracts from someone else's program, through the console tool and the real file
// system: garbage, NULs, byte-order marks, bytes of any value, huge lines, millions of
// lines, odd KEY counts and markers where they do not belong. Each gives the message of
// the right rule, or the right import file, and the tool ends with bounded memory.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "FaultFixture.h"
#include "platform/TextDirectoryStore.h"

namespace ql::faults {
namespace {

using namespace std::string_literals;

// Each huge case is therefore about 100 MiB, 102,400 KiB, which MemoryBoundKb multiplies into the
// limit for that case.
constexpr std::size_t kHugeLine = 100u << 20;  // 100 MiB
// With three fields per record, ten million empty data lines is 3 × 3,333,333 + 1 fields, so the
// count never divides evenly and gives the allocation error.
constexpr std::size_t kManyLines = 10'000'000;

// One record of the 1098-E example's three fields, and its import line.
std::string Extract1098E(const std::vector<std::string>& data) {
    // The data lines follow the header verbatim, so a case can pass markers, empty lines or odd
    // bytes as values.
    std::vector<std::string> lines = {"FORM 1098-E", kKey1098E, "{BEGIN DATA}"};
    lines.insert(lines.end(), data.begin(), data.end());
    lines.push_back("{END DATA}");
    return CrLfLines(lines);
}
// The name goes in as given, so a case that expects quoting passes the quotes itself; the TIN type
// is the eleventh field and the amount the fifteenth, with four empty fields after it.
std::string ImportLine(const std::string& name, const std::string& tinType, const std::string& tin,
                       const std::string& amount) {
    return name + ",,,,,,,,,," + tinType + "," + tin + ",,," + amount + ",,,,\r\n";
}

// The fixed seed gives the same garbage on every run, and the cast keeps only the low byte of each
// 32-bit draw.
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(2019);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    bytes[0] = '\x8f';  // never "F"
    return bytes;
}

// The text keeps CR LF line ends; RuleMessage turns them into the console's form before the
// comparison.
std::string AllocationError(std::size_t r, std::size_t n) {
    return "Field allocation error.\r\n\r\nTotal fields required per record = " +
           std::to_string(r) +
           "\r\n\r\nis not an integral factor of\r\n\r\nTotal fields recorded in this extract = " +
           std::to_string(n);
}

// Content and import are functions, so a 100 MiB string is built only while its own case runs, not
// when the table is made.
struct HostileCase {
    const char* name;
    std::function<std::string()> content;
    // Exactly one of the two: the reason of the rule that rejects the extract, or the
    // import file it gives.
    std::string rejection;
    // Null for the rejected cases; the test calls it only when rejection is empty.
    std::function<std::string()> import;
};

const HostileCase kCases[] = {
    {"half-written: cut off in the middle of a record",
     [] { return kExample1098E.substr(0, kExample1098E.find("SECOND") + 3); },
     "{END DATA} not found.", nullptr},
    {"binary garbage", [] { return RandomBytes(1 << 20); }, "FORM segment not found.", nullptr},
    {"NUL in line 1",
     [] {
         // The literal is split after the NUL because "\0" followed by "2" would read as one octal
         // escape; the s suffix keeps the NUL in the string, and the expected form name "W-" stops
         // at it.
         return "FORM W-\0"
                "2\r\nKEY 063\r\n"s;
     },
     "FORM W- not found.", nullptr},
    {"NUL as the first byte", [] { return "\0FORM 1098-E\r\n"s; }, "FORM segment not found.",
     nullptr},
    {"NUL in the data ends the text",
     [] {
         // The string literal keeps the NUL; the expected rule shows that the text ends there, so
         // the end marker is never seen.
         return Extract1098E({"A", "1234\0"s + "56789", "1"});
     },
     "{END DATA} not found.", nullptr},
    {"UTF-8 byte-order mark", [] { return "\xEF\xBB\xBF" + kExample1098E; },
     "FORM segment not found.", nullptr},
    {"UTF-16 byte-order mark",
     [] {
         // Each byte followed by a NUL is the little-endian UTF-16 form, after its FF FE mark.
         std::string wide = "\xFF\xFE";
         for (const char ch : kExample1098E) wide += std::string{ch, '\0'};
         return wide;
     },
     "FORM segment not found.", nullptr},
    {"UTF-16 without a mark",
     [] {
         std::string wide;
         for (const char ch : kExample1098E) wide += std::string{ch, '\0'};
         return wide;
     },
     "FORM segment not found.", nullptr},
    {"bytes above 127 and invalid UTF-8 in values",
     [] {
         // The expected lines carry these bytes through unchanged; only the second name is
         // expected quoted, and its empty TIN and amount become an empty field and 0.
         return Extract1098E({"Jos\xE9\xFF\xFE\x80", "123456789", "1", "caf\xC3\xA9 \xC3", "", ""});
     },
     "",
     [] {
         return ImportLine("Jos\xE9\xFF\xFE\x80", "N/A", "123456789", "1") +
                ImportLine("\"caf\xC3\xA9 \xC3\"", "N/A", "", "0");
     }},
    {"a single 100 MiB value",
     [] {
         return Extract1098E({std::string(kHugeLine, 'A'), "123456789", "1"});
     },
     "", [] { return ImportLine(std::string(kHugeLine, 'A'), "N/A", "123456789", "1"); }},
    {"a single 100 MiB line and nothing else", [] { return std::string(kHugeLine, 'F'); },
     "FORM segment not found.", nullptr},
    {"a 100 MiB KEY line",
     [] { return "FORM 1098-E\r\nKEY 019" + std::string(kHugeLine, '1') + "\r\n"; },
     "KEY segment checksum error.", nullptr},
    {"ten million empty lines before the data",
     [] {
         // The empty lines before the begin marker are expected to be passed over, leaving the one
         // record.
         return "FORM 1098-E\r\n" + kKey1098E + "\r\n" + std::string(kManyLines * 2, '\n') +
                "{BEGIN DATA}\r\nA\r\n123456789\r\n1\r\n{END DATA}\r\n";
     },
     "", [] { return ImportLine("A", "N/A", "123456789", "1"); }},
    {"ten million empty data lines",
     [] {
         std::string lines;
         // Ten million CR LF pairs, 20,000,000 bytes, each an empty data field.
         for (std::size_t i = 0; i < kManyLines; ++i) lines += "\r\n";
         return "FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n" + lines + "{END DATA}\r\n";
     },
     AllocationError(3, kManyLines), nullptr},
    {"ten million lone CRs as data lines",
     [] {
         // Every line here ends in a lone CR, the header's too, and each CR in the run counts as
         // one empty data line.
         return "FORM 1098-E\r" + kKey1098E + "\r{BEGIN DATA}\r" + std::string(kManyLines, '\r') +
                "{END DATA}\r";
     },
     AllocationError(3, kManyLines), nullptr},
    {"ten million empty lines and no markers",
     [] { return "FORM 1098-E\r\n" + kKey1098E + "\r\n" + std::string(kManyLines, '\n'); },
     "{BEGIN DATA} not found.", nullptr},
    {"KEY with 999 bits",
     [] { return Extract1098E({}).replace(13, 26, "KEY 999" + std::string(999, '1')); },
     "1098-E (2019) checksum error in KEY segment.", nullptr},
    {"KEY count -01", [] { return "FORM 1098-E\r\nKEY -011\r\n{BEGIN DATA}\r\n{END DATA}\r\n"s; },
     "KEY segment checksum error.", nullptr},
    {"KEY count $13 is hexadecimal 19",
     [] {
         // Offset 13 is just past "FORM 1098-E\r\n", so the seven bytes replaced are the first
         // seven of the KEY line.
         return Extract1098E({"A", "123456789", "1"}).replace(13, 7, "KEY $13");
     },
     "", [] { return ImportLine("A", "N/A", "123456789", "1"); }},
    {"lone CR line ends",
     [] {
         std::string text = kExample1098E;
         // Erasing every LF leaves the CR alone as the line end, and the same import file is
         // expected as for CR LF.
         std::erase(text, '\n');
         return text;
     },
     "", [] { return kExampleImport; }},
    {"markers inside the data",
     [] {
         // Only the first record is expected, so the data ends at the lower-case marker and X and
         // Y are never converted.
         return Extract1098E({"{BEGIN DATA}", "123456789", "1", "{end data}", "X", "Y"});
     },
     "", [] { return ImportLine("\"{BEGIN DATA}\"", "N/A", "123456789", "1"); }},
    {"values that look like formulas, shell or format text",
     [] {
         // Each name is followed by an empty TIN and amount; only the HYPERLINK name is expected
         // quoted, with its inner quotes doubled.
         return Extract1098E({"=1+2",
                              "",
                              "",
                              "+1",
                              "",
                              "",
                              "-1",
                              "",
                              "",
                              "@SUM(A1)",
                              "",
                              "",
                              "=HYPERLINK(\"http://x\",\"y\")",
                              "",
                              "",
                              "$(id)%s%n%x",
                              "",
                              "",
                              "`id`;|&../../etc/passwd",
                              "",
                              ""});
     },
     "",
     [] {
         return ImportLine("=1+2", "N/A", "", "0") + ImportLine("+1", "N/A", "", "0") +
                ImportLine("-1", "N/A", "", "0") + ImportLine("@SUM(A1)", "N/A", "", "0") +
                ImportLine("\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"", "N/A", "", "0") +
                ImportLine("$(id)%s%n%x", "N/A", "", "0") +
                ImportLine("`id`;|&../../etc/passwd", "N/A", "", "0");
     }},
};

// Peak memory of the tool: the extract and the import file held once or twice, plus
// the program itself; sanitizers keep freed memory and shadow for a while.
std::size_t MemoryBoundKb(std::size_t extractBytes) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kCopies = 6;
    constexpr std::size_t kBase = 512u << 10;
#else
    constexpr std::size_t kCopies = 4;
    constexpr std::size_t kBase = 128u << 10;
#endif
    // The shift truncates to whole KiB: a 100 MiB extract without sanitizers gives 4 × 102,400 +
    // 131,072 = 540,672 KiB, and the 1 MiB garbage gives 135,168 KiB.
    return kCopies * (extractBytes >> 10) + kBase;
}

// An empty subclass, so that these tests have a suite name of their own.
class HostileExtracts : public FaultFixture {};

TEST_F(HostileExtracts, RightRuleOrRightImportFileWithBoundedMemory) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string content = c.content();
        // Every case writes the same name, so each one replaces the extract of the one before.
        const std::string extract = WriteExtract("EXTRACT.txt", content);
        const std::string importFile = (work / "2019DM_EXTRACT.txt").string();
        // Removing the previous case's import file keeps it from passing the byte check or the
        // check that no file was made.
        fs::remove(importFile);
        const ToolResult result = RunTool(Verify(extract));

        // ASSERT ends the whole loop, since a case that timed out leaves no result worth checking.
        ASSERT_FALSE(result.timedOut);
        if (c.rejection.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.err.substr(0, 500);
            EXPECT_EQ(result.err, "");
            // EXPECT_TRUE on the comparison keeps gtest from printing two 100 MiB strings; only
            // the first 500 bytes are shown.
            EXPECT_TRUE(ReadBytes(importFile) == c.import())
                << ReadBytes(importFile).substr(0, 500);
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_TRUE(result.err == RuleMessage(c.rejection, extract))
                << result.err.substr(0, 500);
            EXPECT_FALSE(fs::exists(importFile));
        }
        // Peak memory is checked for every case, rejected or accepted alike.
        EXPECT_LT(static_cast<std::size_t>(result.peakMemoryKb), MemoryBoundKb(content.size()));
    }
}

// Blanks, quotes, a "%s", a "$(...)" and bytes that are not UTF-8 in the extract's name
// and folder: the import file is made beside it under exactly that name, the
// instructions quote it, and the store holds the folder.
TEST_F(HostileExtracts, FileNameWithBlanksQuotesAndBytesOfAnyValue) {
    // The folder name itself holds a quote, a UTF-8 é and a "$(id)".
    const fs::path folder = work / "My \"Data\" caf\xC3\xA9 $(id)";
    fs::create_directory(folder);
    const std::string names[] = {
        "Jos\xE9 'O' \"X\" %s%n $(id) `id`.txt",
        " leading and trailing blanks .txt",
        "-starts-like-an-option.txt",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string extract = Write(folder / name, kExample1098E);
        const ToolResult result = RunTool(Verify(extract));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadBytes((folder / ("2019DM_" + name)).string()), kExampleImport);
        EXPECT_TRUE(result.out.starts_with("Data Extract \"" + name +
                                           "\" has been saved as\n\nFILE:  2019DM_" + name +
                                           "\nFOLDER:  " + folder.string() + "/\n"))
            << result.out;
        // This points the test process's own store at the configuration folder that Tool gave the
        // child through XDG_CONFIG_HOME.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        EXPECT_EQ(ReadTextDirectory(), folder.string() + "/");
    }
    // The recursive snapshot counts the folder once, plus an extract and an import file for each
    // name: 1 + 2 × 3 = 7 entries, so nothing else was left behind.
    EXPECT_EQ(TakeSnapshot(work).size(), 1 + 2 * std::size(names));
}

}  // namespace
}  // namespace ql::faults
