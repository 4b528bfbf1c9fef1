// The check command, run in-process on files in a temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Example1098E.h"
#include "InProcessTool.h"
#include "ToolFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace ql {
namespace {

using ql::testing::kKey1098E;

using testing::Lines;
using testing::Result;
using testing::Tool;

std::string Example1098E(const std::string& amount) {
    return Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT",
                  "123-45-6789", amount, "SECOND RECIPIENT", "12-3456789", "", "{END DATA}"});
}

class CheckCommand : public testing::ToolFolder {
protected:
    // Nothing but the extract (and a report asked for) is in the folder afterwards.
    QStringList Files() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// Four extracts span the outcomes: clean, notices only, a rejected value and a segment failure.
// Each one is run in all three formats, and every run must give the case's exit code, write
// something to stdout and leave stderr empty.
TEST_F(CheckCommand, ExitStatusFollowsErrorsNotNotices) {
    struct Case {
        const char* name;
        std::string extract;
        int exitCode;
    };
    // "1e3" draws only notices and still exits 0, while "12.3.4" is rejected and exits 1, so exit
    // status 1 follows errors alone.
    const Case cases[] = {
        {"clean", Example1098E("1234.50"), 0},
        {"notices only", Example1098E("1e3"), 0},
        {"a rejected value", Example1098E("12.3.4"), 1},
        {"a segment rule", Lines({"FORM NOPE"}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same EXTRACT.txt, so the folder check below always expects that
        // single name.
        const std::string extract = Write("EXTRACT.txt", c.extract);
        for (const char* format : {"text", "json", "csv"}) {
            const Result result = Tool({"check", "--format", format, extract});
            EXPECT_EQ(result.exitCode, c.exitCode) << format;
            EXPECT_EQ(result.err, "") << format;
            EXPECT_FALSE(result.out.empty()) << format;
        }
        // Three check runs later, the folder must still hold only the extract: check writes no
        // import file or store beside it.
        EXPECT_EQ(Files(), QStringList{QStringLiteral("EXTRACT.txt")});  // no import file, no store
    }
}

// A missing extract is a runtime failure: exit 1, stdout empty and a message on stderr. A
// malformed command line is a usage error: exit 2 with the usage text.
TEST_F(CheckCommand, UnreadableExtractAndUsageErrors) {
    const Result missing = Tool({"check", PathOf("MISSING.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    // rfind with start position 0 can only match at the beginning, so this is a prefix test on
    // stderr.
    EXPECT_EQ(missing.err.rfind("Cannot open file \"", 0), 0u) << missing.err;
    // The six bad command lines are: no extract, an unknown format, --format with no value, an
    // empty -o value, two extracts and an unknown option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check"},
             {"check", "--format", "xml", "x"},
             {"check", "--format"},
             {"check", "-o", "", "x"},
             {"check", "a", "b"},
             {"check", "--bogus", "x"}}) {
        const Result result = Tool(args);
        EXPECT_EQ(result.exitCode, 2) << args.back();
        // The whole usage, including its wrapped second line, must open stderr.
        EXPECT_TRUE(result.err.starts_with("Usage: ql2019dm-cli check [--format text|json|csv] "
                                           "[--show-tins] [-o FILE]\n"
                                           "                    EXTRACT\n"))
            << result.err;
    }
}

// An extract whose KEY segment fails stops before any record is read. The JSON still carries the
// rule, form and message, a record count of 0, and empty errors, notices and totals.
TEST_F(CheckCommand, JsonOfASegmentFailureKeepsTheMessageWithoutTheAddedFullStop) {
    const std::string extract = Write("EXTRACT.txt", Lines({"FORM 1098-E", "KEY 0011"}));
    const Result result = Tool({"check", "--format", "json", extract});
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["rule"], "K4");
    EXPECT_EQ(json["form"], "1098-E");
    // The message keeps its CRLF breaks and ends at the extract's path, with no full stop added
    // after it.
    EXPECT_EQ(json["message"],
              "1098-E (2019) checksum error in KEY segment.\r\n\r\nEXTRACT = " + extract);
    EXPECT_EQ(json["records"], 0);
    EXPECT_TRUE(json["errors"].empty() && json["notices"].empty() && json["totals"].empty());
}

#ifndef _WIN32
// The extract's file name is the system's in every format: JSON gives it as the
// characters it is, so that a reader can open the file it names.
TEST_F(CheckCommand, ANonAsciiFolderIsNamedAsTheSystemNamesIt) {
    // The non-ASCII byte escape is split from "es" into a second literal because a hex escape
    // would otherwise also swallow the following hex digit e.
    const std::string folder =
        "Donn\xC3\xA9"
        "es 2019";
    // fromUtf8 reads the bytes as UTF-8, so the folder created here has the same name as the
    // std::string paths used below.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(folder.c_str())));
    const std::string extract = Write(folder + "/W2 BAD.txt", Example1098E("12.3.4"));
    const nlohmann::json json =
        nlohmann::json::parse(Tool({"check", "--format", "json", extract}).out);
    const std::string named = json["extract"];
    // The name read back from the JSON must equal the written path byte for byte and must open as
    // a file.
    EXPECT_EQ(named, extract);
    EXPECT_TRUE(std::ifstream(named).good());
    const nlohmann::json failed = nlohmann::json::parse(
        Tool({"check", "--format", "json", Write(folder + "/SHORT.txt", "FORM 1098-E\r\n")}).out);
    EXPECT_NE(
        failed["message"].get<std::string>().find("EXTRACT = " + PathOf(folder + "/SHORT.txt")),
        std::string::npos);
    // The text format prints the path on its own "EXTRACT = " line.
    EXPECT_NE(Tool({"check", extract}).out.find("EXTRACT = " + extract + "\n"), std::string::npos);
}
#endif

// A file saved as "UTF-8 with BOM" or "Unicode" fails rule F1 as any other: the check says
// why after the message, in every format; verify keeps the message alone.
TEST_F(CheckCommand, UnicodeByteOrderMarkIsNamedAfterRuleF1) {
    const std::string hint =
        "The file begins with a Unicode byte-order mark: save it as ANSI (Windows-1252) text, "
        "or open it as a spreadsheet.";
    // The length-taking constructor keeps the embedded NUL bytes, which a plain literal would end
    // at.
    const std::string utf16le = std::string("\xFF\xFE") + std::string("F\0O\0R\0M\0", 8);
    // The "no mark" case also fails F1 but must carry no hint, which ties the hint to the mark and
    // not to the rule.
    const struct {
        const char* what;
        std::string bytes;
        bool hinted;
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + Example1098E("1"), true},
        {"UTF-16LE", utf16le, true},
        {"UTF-16BE", std::string("\xFE\xFF\0F\0O", 6), true},
        {"no mark", "FORMAT W-2\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string extract = Write("EXTRACT.txt", c.bytes);
        const nlohmann::json json =
            nlohmann::json::parse(Tool({"check", "--format", "json", extract}).out);
        EXPECT_EQ(json["rule"], "F1");
        EXPECT_EQ(json["message"], "FORM segment not found.\r\n\r\nEXTRACT = " + extract);
        // When there is no mark, the JSON leaves the hint key out entirely rather than giving it
        // an empty value.
        EXPECT_EQ(json.contains("hint"), c.hinted);
        if (c.hinted) EXPECT_EQ(json["hint"], hint);
        for (const char* format : {"text", "csv"}) {
            const Result report = Tool({"check", "--format", format, extract});
            EXPECT_EQ(report.exitCode, 1);
            EXPECT_EQ(report.out.find(hint) != std::string::npos, c.hinted) << format;
        }
        // verify reads the same file but must never mention the byte-order mark on stderr.
        const Result verify = Tool({"verify", "--no-save", extract});
        EXPECT_EQ(verify.err.find("byte-order mark"), std::string::npos) << verify.err;
    }
}

// The two recipient TINs share the digits 123456789, so the check raises a duplicate-tin notice.
// Its CSV row gives the TIN as written and as bare digits, masked to the last four by default and
// whole with --show-tins.
TEST_F(CheckCommand, ShowTinsAndTheReportToAFile) {
    const std::string extract = Write("EXTRACT.txt", Example1098E("1234.50"));
    const Result masked = Tool({"check", "--format", "csv", extract});
    EXPECT_NE(masked.out.find(",N,XX-XXX6789,XXXXX6789,,duplicate-tin,1\r\n"), std::string::npos)
        << masked.out;
    const Result shown = Tool({"check", "--show-tins", "--format", "csv", extract});
    EXPECT_NE(shown.out.find(",N,12-3456789,123456789,,duplicate-tin,1\r\n"), std::string::npos);

    // With -o the report goes to the file and stdout stays empty. The file must hold exactly what
    // stdout shows without -o.
    const Result toFile = Tool({"check", "--format", "json", "-o", PathOf("report.json"), extract});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(Read("report.json"), Tool({"check", "--format", "json", extract}).out);
}

#ifndef _WIN32
// A report holds the extract's names and numbers: new or replacing a wider file, it is
// no more readable than the extract.
TEST_F(CheckCommand, ReportFileIsNoMoreReadableThanTheExtract) {
    const std::string extract = Write("EXTRACT.txt", Example1098E("1"));
    // The extract is 0600 and the existing report 0644. Under umask 022 a new file would be 0644,
    // so both reports ending at 0600 shows that a new report takes the extract's mode and a
    // replaced one is narrowed.
    ASSERT_EQ(chmod(extract.c_str(), 0600), 0);
    const std::string existing = Write("existing.txt", "an earlier report\n");
    ASSERT_EQ(chmod(existing.c_str(), 0644), 0);
    // The previous mask is restored right after the two runs, so later tests keep the process's
    // mask.
    const mode_t previousMask = umask(022);
    EXPECT_EQ(Tool({"check", "-o", PathOf("report.txt"), extract}).exitCode, 0);
    EXPECT_EQ(Tool({"check", "--show-tins", "-o", existing, extract}).exitCode, 0);
    umask(previousMask);
    for (const std::string& report : {PathOf("report.txt"), existing}) {
        struct stat info {};
        ASSERT_EQ(stat(report.c_str(), &info), 0) << report;
        // Masking with 07777 keeps the permission and setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << report;
    }
}
#endif

TEST_F(CheckCommand, HelpListsTheCommand) {
    // The top-level help lists check on one line, indented two blanks, and check --help exits 0.
    EXPECT_NE(Tool({"--help"}).out.find("\n  check [--format text|json|csv] [--show-tins] [-o FILE] "
                                        "EXTRACT\n"),
              std::string::npos);
    EXPECT_EQ(Tool({"check", "--help"}).exitCode, 0);
}

}  // namespace
}  // namespace ql
