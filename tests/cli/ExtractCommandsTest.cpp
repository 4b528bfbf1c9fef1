// The template and verify commands, run in-process on files in a temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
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

// Two records of three lines each (name, TIN, amount), matching the key's three fields. The second
// record leaves its amount blank, and the verify tests expect that blank saved as 0.
const std::string kExample1098E =
    Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT",
           "123-45-6789", "$1,234.50", "SECOND RECIPIENT", "12-3456789", "", "{END DATA}"});

// Extract files and the user's configuration folder in one temporary folder.
class ExtractCommands : public testing::ToolFolder {
protected:
    // Verify records the extract's folder in this file under config. The tests read it to see
    // whether that setting was stored, and an absent file means nothing was stored.
    std::string StoreText() const { return Read("config/QUILLORY/Import.ini"); }
};

// --- template ---------------------------------------------------------------------------

TEST_F(ExtractCommands, TemplateOfTheWorkedExample) {
    // Fields 0, 11 and 14 of 1098-E give one placeholder line each, holding the field's caption,
    // between {BEGIN DATA} and {END DATA}. The template uses CR LF throughout.
    const Result result = Tool({"template", "1098-E", "--fields", "0,11,14"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(
        "FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\nName line 1\r\n"
        "Taxpayer id\r\nBox 1 - Student loan interest received\r\n{END DATA}\r\n\r\n"
        "INSTRUCTIONS FOR CREATING YOUR DATA EXTRACT\r\n"))
        << result.out;
    EXPECT_NE(result.out.find("\r\n   Name this file as you like (1098-E_EXTRACT.txt is "
                              "suggested).\r\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("\r\n   QL2019DM \"File specification\"\r\n"), std::string::npos);
    EXPECT_TRUE(result.out.ends_with(
        "   This is easily implemented using Windows ShellExecute() function.\r\n"));
    // The template has 37 fixed lines plus one per selected field, so three fields give 37 + 3 =
    // 40 line ends.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 40);
}

// The form name is matched regardless of case: "w-2" prints as "FORM W-2".
TEST_F(ExtractCommands, TemplateOfEveryFieldAndOfOneField) {
    const Result all = Tool({"template", "w-2", "--all"});
    EXPECT_EQ(all.exitCode, 0);
    // The key line is "KEY", the field count 063, then one character per field; with --all every
    // one of the 63 is '1'.
    EXPECT_TRUE(all.out.starts_with("FORM W-2\r\nKEY 063" + std::string(63, '1') + "\r\n"));
    // The same 37 fixed lines as the 1098-E template, plus one line for each of the 63 W-2 fields.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 37 + 63);

    const Result one = Tool({"template", "W-2G", "--fields", "15"});
    EXPECT_EQ(one.exitCode, 0);
    // One selected field gives 37 + 1 = 38 line ends.
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 38);
    EXPECT_NE(one.out.find("{BEGIN DATA}\r\nType of wager code (1-9)\r\n{END DATA}"),
              std::string::npos);
}

TEST_F(ExtractCommands, TemplateToAFileHasTheSameBytes) {
    // With -o the template goes to the file and nothing is printed.
    const Result toFile =
        Tool({"template", "1099-MISC", "--fields", "0,3,14", "-o", PathOf("T.txt")});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    // Field order and repeats do not change the template: "14,3,0,3" selects the same three fields
    // as "0,3,14" and gives the same bytes.
    EXPECT_EQ(Read("T.txt"), Tool({"template", "1099-MISC", "--fields", "14,3,0,3"}).out);
}

// Usage and lookup errors exit with 2; a file that cannot be created exits with 1. Every case
// prints nothing on stdout.
TEST_F(ExtractCommands, TemplateErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errStart;
    };
    // 1098-E has 19 fields, so 19 is the first index out of range. The form must be given exactly
    // once, together with exactly one of --all or --fields. An empty or comma-only list selects no
    // field.
    const Case cases[] = {
        {{"template", "W-3", "--all"}, 2, "FORM W-3 not found.\n"},
        {{"template", "Clients", "--all"}, 2, "FORM CLIENTS not found.\n"},
        {{"template", "1098-E", "--fields", "19"},
         2,
         "Field index '19' is not one of the fields of form 1098-E (0 to 18).\n"},
        {{"template", "1098-E", "--fields", "1,x"}, 2, "Field index 'x'"},
        {{"template", "1098-E", "--fields", "-1"}, 2, "Field index '-1'"},
        {{"template", "1098-E", "--fields", ","}, 2, "No fields selected"},
        {{"template", "1098-E", "--fields", ""}, 2, "No fields selected"},
        {{"template", "1098-E"}, 2, "Usage: ql2019dm-cli template [--all] [--fields I,J,...] [--sheet csv|xlsx]\n"},
        {{"template", "--all"}, 2, "Usage: ql2019dm-cli template [--all] [--fields I,J,...] [--sheet csv|xlsx]\n"},
        {{"template", "1098-E", "--all", "--fields", "1"}, 2, "Usage:"},
        {{"template", "1098-E", "--fields"}, 2, "Usage:"},
        {{"template", "1098-E", "--all", "-o"}, 2, "Usage:"},
        {{"template", "1098-E", "W-2", "--all"}, 2, "Usage:"},
        {{"template", "1098-E", "--all", "--bogus"}, 2, "Usage:"},
        {{"template", "1098-E", "--all", "-o", "/no/such/folder/T.txt"},
         1,
         "Cannot create file \"/no/such/folder/T.txt\". No such file or directory.\n"},
    };
    for (const Case& c : cases) {
        const Result result = Tool(c.args);
        // The last argument identifies the failing case in the message.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back();
        EXPECT_EQ(result.out, "") << c.args.back();
        // Only the start of stderr is compared, since a usage message goes on to list the options.
        EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
    }
}

// --- verify -----------------------------------------------------------------------------

const std::string kInstructionsTail =
    "\n\nThis file is now ready for importing!\n\nIn order to import this file\n\n"
    "- Start QUILLORY.\n"
    "- Open \"Client (Filer, Entity) Management\" from the \"Module\" menu.\n"
    "- Double click the Client (Filer) to be used.\n"
    "- Select Form \"1098-E\" from the \"Forms\" menu.\n"
    "- Select \"Import ASCII Text File\" from the \"File\" menu.\n"
    "- Browse to the FILE in the FOLDER shown above.\n"
    "- Click the \"Open\" button.\n";

// An existing 2019DM_ file is replaced, not appended to.
TEST_F(ExtractCommands, VerifySavesTheImportFileAndPrintsTheInstructions) {
    const std::string extract = Write("EXTRACT.txt", kExample1098E);
    Write("2019DM_EXTRACT.txt", "an earlier import file\r\n");
    const Result result = Tool({"verify", extract});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The message gives the import file's name and folder, then the steps to import it into the
    // program.
    EXPECT_EQ(result.out,
              "Data Extract \"EXTRACT.txt\" has been saved as\n\nFILE:  "
              "2019DM_EXTRACT.txt\nFOLDER:  " +
                  Folder() + kInstructionsTail);
    // Each record becomes one line of 19 comma-separated fields, indices 0 to 18. The quoted name
    // is at 0, the TIN type at 10 and the digits at 11. The amount is at 14, with "$" and ","
    // removed. "123-45-6789" is typed SSN and "12-3456789" EIN, each stored as nine digits. The
    // blank amount of the second record becomes 0.
    EXPECT_EQ(Read("2019DM_EXTRACT.txt"),
              "\"FIRST RECIPIENT\",,,,,,,,,,SSN,123456789,,,1234.50,,,,\r\n"
              "\"SECOND RECIPIENT\",,,,,,,,,,EIN,123456789,,,0,,,,\r\n");
    // The folder of the extract is stored as TextDirectory under [QL2019].
    EXPECT_NE(StoreText().find("[QL2019]\nTextDirectory=" + Folder() + "\n"), std::string::npos)
        << StoreText();
}

// --no-save only reads and checks the extract; neither the import file nor the setting is written.
TEST_F(ExtractCommands, VerifyWithoutSavingPrintsTheSummary) {
    const std::string extract = Write("EXTRACT.txt", kExample1098E);
    const Result result = Tool({"verify", "--no-save", extract});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "EXTRACT: " + extract + "\n\nRETURNS: 1098-E\nRECORDS: 2\n\nREPORTING YEAR: 2019\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(Exists("2019DM_EXTRACT.txt"));
    EXPECT_FALSE(Exists("config/QUILLORY/Import.ini"));
}

// An extract with no data lines still verifies, and its import file is created empty.
TEST_F(ExtractCommands, VerifyOfAnExtractWithoutRecordsWritesAnEmptyFile) {
    const std::string extract =
        Write("EMPTY.txt",
              Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "{END DATA}"}));
    const Result result = Tool({"verify", extract});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Exists("2019DM_EMPTY.txt"));
    EXPECT_EQ(Read("2019DM_EMPTY.txt"), "");
}

#ifndef _WIN32
// The import file holds the extract's names and numbers: a new one is no more readable
// than the extract (within the umask); one that exists keeps its own permissions.
TEST_F(ExtractCommands, ImportFileIsNoMoreReadableThanTheExtract) {
    struct Case {
        mode_t extract;
        mode_t mask;
        std::optional<mode_t> earlier;
        mode_t expected;
    };
    // A new import file gets the extract's mode with the umask removed. For example, 0664 & ~022 =
    // 0644 and 0640 & ~027 = 0640. The last case keeps the earlier file's own 0644 even though the
    // extract is 0600.
    const Case cases[] = {
        {0600, 022, std::nullopt, 0600},
        {0640, 027, std::nullopt, 0640},
        {0664, 022, std::nullopt, 0644},
        {0600, 022, 0644, 0644},
    };
    for (const Case& c : cases) {
        const std::string extract = Write("EXTRACT.txt", kExample1098E);
        ASSERT_EQ(chmod(extract.c_str(), c.extract), 0);
        // Each case starts with no import file unless it writes an earlier one below.
        std::remove(PathOf("2019DM_EXTRACT.txt").c_str());
        if (c.earlier) {
            Write("2019DM_EXTRACT.txt", "earlier\r\n");
            ASSERT_EQ(chmod(PathOf("2019DM_EXTRACT.txt").c_str(), *c.earlier), 0);
        }
        // The umask is process-wide, so it is set only around the run and restored at once;
        // otherwise it would leak into later cases and tests.
        const mode_t previousMask = umask(c.mask);
        const Result result = Tool({"verify", extract});
        umask(previousMask);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        struct stat info {};
        ASSERT_EQ(stat(PathOf("2019DM_EXTRACT.txt").c_str(), &info), 0);
        // Masking with 07777 keeps the permission bits and drops the file-type bits of st_mode.
        EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << c.extract << " " << c.mask;
    }
}
#endif

TEST_F(ExtractCommands, RejectedExtractsGoToStderrAndWriteNothing) {
    const std::string bad =
        Write("BAD.txt", Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "A",
                                "123456789", "12.3.4", "{END DATA}"}));
    const std::string short5 =
        Write("SHORT.txt", Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "A",
                                  "B", "C", "D", "E", "{END DATA}"}));
    // These cover a bad value, a field count that does not divide (5 values for 3 fields per
    // record), and a missing file. Each exits with 1 and writes nothing.
    const std::pair<std::string, std::string> cases[] = {
        {bad, "EXTRACT = " + bad +
                  "\n\nRecord # 1, Field # 3\nDestination field \"Box 1 - Student loan interest "
                  "received\" maps to an invalid currency value \"12.3.4\"\n"},
        {short5,
         "Field allocation error.\n\nTotal fields required per record = 3\n\nis not an "
         "integral factor of\n\nTotal fields recorded in this extract = 5\n\nEXTRACT = " +
             short5 + ".\n"},
        {PathOf("MISSING.txt"),
         "Cannot open file \"" + PathOf("MISSING.txt") + "\". No such file or directory.\n"},
    };
    for (const auto& [file, message] : cases) {
        // With --all-errors the report format differs (see the next test), so only the exit code
        // and the empty stdout are compared there.
        for (const char* option : {"--no-save", "--all-errors"}) {
            const Result result = Tool({"verify", option, file});
            EXPECT_EQ(result.exitCode, 1) << file;
            EXPECT_EQ(result.out, "");
            if (std::string(option) == "--no-save") {
                EXPECT_EQ(result.err, message);
            }
        }
        const Result saving = Tool({"verify", file});
        EXPECT_EQ(saving.exitCode, 1);
        EXPECT_EQ(saving.err, message);
    }
    // Only BAD.txt and SHORT.txt remain: no failed run left an import file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // the two extracts only
    EXPECT_FALSE(Exists("config/QUILLORY/Import.ini"));
}

// --all-errors goes on past the first bad value and prints one line per value, by record then
// field. Record 2 passes, since "123456789" is a valid TIN and "7" a valid amount.
TEST_F(ExtractCommands, AllErrorsReportsEveryRejectedValueInOrder) {
    const std::string extract = Write(
        "BAD.txt", Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "A", "1234",
                          " $1.2.3 ", "B", "123456789", "7", "C", "12-34", "x", "{END DATA}"}));
    const Result result = Tool({"verify", "--all-errors", extract});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The rejected value is quoted exactly as written, spaces included.
    EXPECT_EQ(result.err,
              "Record # 1, Field # 2: Destination field \"Taxpayer id\" maps to an invalid TIN "
              "\"1234\"\n"
              "Record # 1, Field # 3: Destination field \"Box 1 - Student loan interest "
              "received\" maps to an invalid currency value \" $1.2.3 \"\n"
              "Record # 3, Field # 2: Destination field \"Taxpayer id\" maps to an invalid TIN "
              "\"12-34\"\n"
              "Record # 3, Field # 3: Destination field \"Box 1 - Student loan interest "
              "received\" maps to an invalid currency value \"x\"\n");
    // Any rejected value means no import file is written.
    EXPECT_FALSE(Exists("2019DM_BAD.txt"));
}

// A plain file where the QUILLORY folder belongs makes storing the setting fail.
TEST_F(ExtractCommands, StoreFailureKeepsTheImportFileAndShowsNoInstructions) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config")));
    Write("config/QUILLORY", "a file where the key's folder belongs");
    const std::string extract = Write("EXTRACT.txt", kExample1098E);
    const Result result = Tool({"verify", extract});
    // The import file is written before the setting is stored, so it remains after the failure
    // (checked below). The instructions are not printed and the run exits with 1.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Failed to create key Import\\QL2019.\n\"" + PathOf("config/QUILLORY") +
                              "\": cannot be created\n");
    EXPECT_TRUE(Exists("2019DM_EXTRACT.txt"));
}

// A saved template is itself an extract, one record whose values are the field captions. Text
// fields accept their captions, so the template verifies.
TEST_F(ExtractCommands, SavedTemplateOfTextFieldsVerifies) {
    ASSERT_EQ(Tool({"template", "W-2", "--fields", "1,3,6,8", "-o", PathOf("T.txt")}).exitCode, 0);
    const Result result = Tool({"verify", PathOf("T.txt")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string line = Read("2019DM_T.txt");
    EXPECT_TRUE(
        line.starts_with(",\"First name\",,\"Last name\",,,\"Street address line 1\",,City,"))
        << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

    // W-2 field 19 is the currency field "Wages", so its caption is rejected as an amount.
    ASSERT_EQ(Tool({"template", "W-2", "--fields", "1,19", "-o", PathOf("U.txt")}).exitCode, 0);
    const Result rejected = Tool({"verify", PathOf("U.txt")});
    EXPECT_EQ(rejected.exitCode, 1);
    EXPECT_NE(rejected.err.find("Destination field \"Wages\" maps to an invalid currency value "
                                "\"Wages\"\n"),
              std::string::npos);
}

// The sample shipped with the sources must verify and hold five W-2 records.
TEST_F(ExtractCommands, BundledSampleVerifies) {
    const std::string sample = std::string(QL_SOURCE_DIR) + "/examples/W2_EXTRACT.txt";
    const Result result = Tool({"verify", "--no-save", sample});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("RETURNS: W-2\nRECORDS: 5\n"), std::string::npos);
}

TEST_F(ExtractCommands, VerifyUsageErrors) {
    // Each of these exits with 2: no file, two files, an unknown option, or an empty file name.
    const std::vector<std::string> cases[] = {
        {"verify"},
        {"verify", "a.txt", "b.txt"},
        {"verify", "--bogus", "a.txt"},
        {"verify", "--no-save"},
        {"verify", ""},
    };
    for (const auto& args : cases) {
        const Result result = Tool(args);
        EXPECT_EQ(result.exitCode, 2) << args.back();
        EXPECT_TRUE(
            result.err.starts_with("Usage: ql2019dm-cli verify [--no-save] [--all-errors] "
                                   "EXTRACT\n"))
            << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(ExtractCommands, HelpNamesTheNewCommands) {
    const Result help = Tool({"--help"});
    // The general help lists the template and verify commands with their options.
    EXPECT_NE(help.out.find("\n  template [--all] [--fields I,J,...] [--sheet csv|xlsx] [-o FILE] FORM\n"),
              std::string::npos);
    EXPECT_NE(help.out.find("\n  verify [--no-save] [--all-errors] EXTRACT\n"), std::string::npos);
    const Result verifyHelp = Tool({"verify", "--help"});
    EXPECT_EQ(verifyHelp.exitCode, 0);
    EXPECT_NE(verifyHelp.out.find("--all-errors"), std::string::npos);
}

// Every command reads its options from one table: its help lists each of them and "--",
// and after "--" a word that begins with "-" is a file name or a form.
TEST_F(ExtractCommands, OptionsComeFromOneTableAndDoubleDashEndsThem) {
    // Each command's help has an "Options:" section that includes "--".
    for (const char* command : {"forms", "fields", "template", "verify"}) {
        const Result help = Tool({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_NE(help.out.find("Options:\n"), std::string::npos) << command;
        EXPECT_NE(help.out.find("\n  --  "), std::string::npos) << command;
    }
    for (const char* option : {"--all", "--fields I,J,...", "-o FILE"}) {
        EXPECT_NE(Tool({"template", "--help"}).out.find(std::string("\n  ") + option + "  "),
                  std::string::npos)
            << option;
    }

    // The extract's name begins with "-", so it can only be named after "--".
    Write("-EXTRACT.txt", kExample1098E);
    const QString previousFolder = QDir::currentPath();
    // The current folder is set to the temporary folder so that the relative name resolves there.
    // It is restored below so that later tests are not affected.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const Result verify = Tool({"verify", "--no-save", "--", "-EXTRACT.txt"});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    // Without "--" the name is read as an unknown option, a usage error.
    EXPECT_EQ(Tool({"verify", "--no-save", "-EXTRACT.txt"}).exitCode, 2);
    QDir::setCurrent(previousFolder);
    EXPECT_EQ(Tool({"fields", "--", "w-2"}).exitCode, 0);
    EXPECT_EQ(Tool({"template", "--all", "--", "1098-E"}).exitCode, 0);
    EXPECT_EQ(Tool({"forms", "--"}).exitCode, 0);
    // An option given twice is a usage error.
    EXPECT_EQ(Tool({"verify", "--no-save", "--no-save", "x"}).exitCode, 2);  // given twice
}

}  // namespace
}  // namespace ql
