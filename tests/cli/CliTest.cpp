// The console tool's commands, run in-process with string streams.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/uSchema.h"
#include "Example1098E.h"
#include "cli/CliMain.h"

#include <nlohmann/json.hpp>

namespace ql {
namespace {

// Holds the exit code and everything one RunCli call wrote to each stream.
struct CliResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the tool in-process, with string streams standing in for stdout and stderr.
CliResult RunTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = RunCli(args, out, err);
    return {exitCode, out.str(), err.str()};
}

// Builds the expected fields output for a form. Each catalogue entry's first character is its code
// and the rest is its caption, printed as index, tab, code, tab, caption. For example, an entry
// "$Client ID" at index 0 becomes "0\t$\tClient ID\n".
std::string ExpectedFieldLines(int formIndex) {
    std::string text;
    const std::vector<std::string> fields = FormFields(formIndex);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        text += std::to_string(index) + '\t' + fields[index].front() + '\t' +
                fields[index].substr(1) + '\n';
    }
    return text;
}

// Only the forms from kFirstOfferedForm up to kFormCount are printed, one name per line, in
// FormNames order.
TEST(FormsCommand, ListsTheOfferedFormsInSelectorOrder) {
    std::string expected;
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        expected += std::string(FormNames[index]) + '\n';
    }
    const CliResult result = RunTool({"forms"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    // The first two and last two names are pinned as literals, independently of FormNames.
    EXPECT_TRUE(result.out.starts_with("1094\n1095-B\n"));
    EXPECT_TRUE(result.out.ends_with("W-2C\nW-2G\n"));
}

TEST(FieldsCommand, PrintsTheCatalogueOfEveryOfferedForm) {
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        const std::string name(FormNames[index]);
        const CliResult result = RunTool({"fields", name});
        EXPECT_EQ(result.exitCode, 0) << name;
        EXPECT_EQ(result.out, ExpectedFieldLines(index)) << name;
        EXPECT_EQ(result.err, "") << name;
    }
}

TEST(FieldsCommand, LineLayoutIsIndexTabCodeTabCaption) {
    const CliResult result = RunTool({"fields", "1094"});
    EXPECT_TRUE(result.out.starts_with("0\t$\tClient ID\n1\tI\tDesignated gov entity indicator\n"));
    // The 1094 form has fields 0 to 71, and since no \r appears, lines end in a bare \n.
    EXPECT_TRUE(result.out.ends_with("\n71\tI\tDEC Column (d)\n"));
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
}

TEST(FieldsCommand, FormNameIsUpperCasedFirst) {
    // Typed names are upper-cased before lookup, so mixed case must reach the hard-coded catalogue
    // index; for example, "1095-b ci" must give form 5's fields.
    const std::pair<std::string, int> cases[] = {
        {"w-2c", 34}, {"1095-b ci", 5}, {"1099-Misc", 21}, {"w-2g", 35}};
    for (const auto& [typed, formIndex] : cases) {
        const CliResult result = RunTool({"fields", typed});
        EXPECT_EQ(result.exitCode, 0) << typed;
        EXPECT_EQ(result.out, ExpectedFieldLines(formIndex)) << typed;
    }
}

TEST(FieldsCommand, UnknownOrHiddenFormsAreNotFound) {
    // Names are upper-cased but never trimmed, and the error quotes them as typed between "FORM "
    // and " not found.". A trailing blank in "W-2 " therefore shows as two blanks, and an empty
    // name as "FORM  not found.". A bare "1099" is also not found.
    const std::pair<std::string, std::string> cases[] = {
        {"Clients", "FORM CLIENTS not found.\n"},
        {"sponsors", "FORM SPONSORS not found.\n"},
        {"ALE Group", "FORM ALE GROUP not found.\n"},
        {"1099", "FORM 1099 not found.\n"},
        {"W-2 ", "FORM W-2  not found.\n"},
        {" W-2", "FORM  W-2 not found.\n"},
        {"", "FORM  not found.\n"},
    };
    for (const auto& [typed, message] : cases) {
        const CliResult result = RunTool({"fields", typed});
        EXPECT_EQ(result.exitCode, 2) << '"' << typed << '"';
        EXPECT_EQ(result.out, "") << '"' << typed << '"';
        EXPECT_EQ(result.err, message);
    }
}

// Wrong command lines: usage on stderr, nothing on stdout, exit 2.
TEST(UsageErrors, GoToStderrWithExitCode2) {
    // Command names are case-sensitive, so "FORMS" is unknown even though form names are
    // upper-cased. An unknown command is named before a blank line and the general usage. Missing
    // or extra arguments show that command's own usage.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Usage: ql2019dm-cli COMMAND"},
        {{"bogus"}, "ql2019dm-cli: unknown command 'bogus'\n\nUsage: ql2019dm-cli COMMAND"},
        {{"FORMS"}, "ql2019dm-cli: unknown command 'FORMS'\n"},
        {{"--verbose"}, "ql2019dm-cli: unknown command '--verbose'\n"},
        {{"forms", "extra"}, "Usage: ql2019dm-cli forms\n"},
        {{"fields"}, "Usage: ql2019dm-cli fields FORM\n"},
        {{"fields", "W-2", "W-2C"}, "Usage: ql2019dm-cli fields FORM\n"},
    };
    for (const auto& [args, errStart] : cases) {
        const CliResult result = RunTool(args);
        // args.front() on an empty vector is undefined, so the no-argument case is labelled
        // "(none)".
        const std::string shown = args.empty() ? "(none)" : args.front();
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_TRUE(result.err.starts_with(errStart)) << result.err;
    }
}

// Standard output that takes no byte, as behind a redirection to a full disk.
class RefusingBuffer : public std::streambuf {
protected:
    // Returning eof from overflow and 0 from xsputn makes every write fail, so the stream sets
    // badbit as it would on a full disk.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Output that never reached standard output is a failure, said on stderr: exit 1 where
// the command would have succeeded, its own failure's code otherwise.
TEST(StandardOutput, AWriteThatFailsIsAFailure) {
    // "fields NOSUCHFORM" fails with code 2 before its output matters, so its own failure code
    // stands.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"forms"}, 1},
        {{"fields", "W-2"}, 1},
        {{"template", "--all", "W-2"}, 1},
        {{"fields", "NOSUCHFORM"}, 2},
    };
    for (const auto& [args, exitCode] : cases) {
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        EXPECT_EQ(RunCli(args, out, err), exitCode) << args.front();
        // stderr must end with the write-failure message exactly when the expected code is 1.
        EXPECT_TRUE(err.str().ends_with("Cannot write to standard output.\n") == (exitCode == 1))
            << err.str();
    }
}

TEST(HelpAndVersion, HelpListsEveryCommandOnStdout) {
    for (const char* option : {"--help", "-h"}) {
        const CliResult result = RunTool({option});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with("Usage: ql2019dm-cli COMMAND [ARGUMENTS]\n"));
        for (const char* expected : {"\n  forms\n", "\n  fields FORM\n", "--version", "--help"}) {
            EXPECT_NE(result.out.find(expected), std::string::npos) << expected;
        }
        // The help uses bare \n line ends and ends with a newline.
        EXPECT_EQ(result.out.find('\r'), std::string::npos);
        EXPECT_TRUE(result.out.ends_with("\n"));
    }
}

TEST(HelpAndVersion, NoArgumentsShowTheSameUsageOnStderr) {
    // With no arguments, stderr must match the --help text exactly.
    EXPECT_EQ(RunTool({}).err, RunTool({"--help"}).out);
}

// The help's lines, wrapped ones joined again: what a line of the help says, however wide.
std::vector<std::string> UnwrappedHelpLines(const std::string& help) {
    // A line counts as a continuation when it follows a non-empty line, starts with three blanks
    // and has its first non-blank past column 7. It is then joined to the previous line with one
    // blank. For example, "...[-o FILE]" followed by twenty blanks and "EXTRACT" becomes "...[-o
    // FILE] EXTRACT", while two-blank lines such as "  forms" stay separate.
    std::vector<std::string> lines;
    std::istringstream in(help);
    std::string line;
    while (std::getline(in, line)) {
        const bool continues = !lines.empty() && !lines.back().empty() && line.starts_with("   ") &&
                               line.find_first_not_of(' ') > 7;
        if (continues) {
            lines.back() += ' ' + line.substr(line.find_first_not_of(' '));
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

// The words a roff request line of the manual page prints: .B and .I join their words with
// blanks, .RB, .IR, .BR and .RI join them without; "\-" is a minus.
std::string RoffText(const std::string& line) {
    std::vector<std::string> words;
    std::string rest = line;
    std::string macro;
    if (rest.starts_with(".")) {
        // The macro is the text between the dot and the first blank; a request with no blank keeps
        // the whole rest as its macro and yields no words.
        macro = rest.substr(1, rest.find(' ') == std::string::npos ? std::string::npos : rest.find(' ') - 1);
        rest = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
    }
    std::size_t at = 0;
    while (at < rest.size()) {
        if (rest[at] == ' ') {
            ++at;
        } else if (rest[at] == '"') {
            // A quoted word loses its quotes and keeps its inner blanks as a single word.
            const std::size_t close = rest.find('"', at + 1);
            words.push_back(rest.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            const std::size_t end = std::min(rest.find(' ', at), rest.size());
            words.push_back(rest.substr(at, end - at));
            at = end;
        }
    }
    // Two-letter macros join their words directly; other macros, and plain text with an empty
    // macro, join with a blank. For example, ".RB [ \-\-format ]" gives "[\-\-format]", then
    // "[--format]" once the minuses are replaced.
    const std::string separator = macro.size() == 2 ? "" : " ";
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    for (std::size_t minus; (minus = text.find("\\-")) != std::string::npos;) text.replace(minus, 2, "-");
    return text;
}

// The SYNOPSIS section of a manual page, one entry per ".br"-separated part.
std::vector<std::string> ManualSynopsis(const std::string& path) {
    // Collecting starts at ".SH SYNOPSIS" and stops at the next .SH. Each .br opens a new entry,
    // and other lines add their printed text to the current entry with a blank between.
    std::ifstream in(path);
    std::vector<std::string> entries;
    std::string line;
    bool inSynopsis = false;
    while (std::getline(in, line)) {
        if (line.starts_with(".SH")) {
            if (inSynopsis) break;
            inSynopsis = line == ".SH SYNOPSIS";
            // The first entry is opened at the header, so lines before any .br have a slot to
            // join.
            if (inSynopsis) entries.emplace_back();
        } else if (inSynopsis && line == ".br") {
            entries.emplace_back();
        } else if (inSynopsis) {
            entries.back() += (entries.back().empty() ? "" : " ") + RoffText(line);
        }
    }
    return entries;
}

TEST(HelpAndVersion, EveryLineFitsEightyColumns) {
    // The top-level help, plus each command's help and its unknown-option error, are checked on
    // both streams together.
    std::vector<std::vector<std::string>> calls = {{"--help"}};
    for (const char* command : {"forms", "fields", "template", "verify", "check", "sheet"}) {
        calls.push_back({command, "--help"});
        calls.push_back({command, "--bogus-option"});
    }
    for (const auto& call : calls) {
        const CliResult result = RunTool(call);
        std::istringstream lines(result.out + result.err);
        std::string line;
        while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << call.front() << ": " << line;
    }
}

// The manual page shows each command's synopsis as its help does, from the options table.
TEST(HelpAndVersion, ManualPageSynopsisEqualsTheHelp) {
    const std::vector<std::string> manual =
        ManualSynopsis(std::string(QL_SOURCE_DIR) + "/packaging/man/ql2019dm-cli.1");
    std::vector<std::string> expected;
    for (const char* command : {"forms", "fields", "template", "verify", "check", "sheet"}) {
        // Once wrapped lines are joined, the first line of each command's help is its full usage;
        // the seven characters of "Usage: " are removed.
        const std::string usage = UnwrappedHelpLines(RunTool({command, "--help"}).out).front();
        ASSERT_TRUE(usage.starts_with("Usage: ")) << usage;
        expected.push_back(usage.substr(7));
    }
    const std::vector<std::string> general = UnwrappedHelpLines(RunTool({"--help"}).out);
    // The two lines after the general help's Usage line, stripped of their indent, must be the
    // last two synopsis entries, after the six commands in this order.
    expected.push_back(general[1].substr(general[1].find_first_not_of(' ')));
    expected.push_back(general[2].substr(general[2].find_first_not_of(' ')));
    EXPECT_EQ(manual, expected);
}

// An extract in a folder with a non-ASCII name, on every system: the text and JSON reports
// name it as the system does, and the JSON's name, parsed, opens the file (on Windows too,
// where names reach the system as UTF-16).
TEST(CheckCommandNames, ANonAsciiFolderIsNamedAsTheSystemNamesIt) {
    namespace fs = std::filesystem;
    // A random suffix keeps concurrent or earlier runs from sharing the folder, which is removed
    // at the end.
    const fs::path base = fs::temp_directory_path() /
                          ("ql-names-" + std::to_string(std::random_device{}()));
    // A u8string name is UTF-8 whatever the narrow encoding, and fs::path converts it to the
    // system's native form.
    const std::u8string folderName = u8"Donn\u00e9es 2019";
    const fs::path folder = base / folderName;
    fs::create_directories(folder);
    const fs::path file = folder / "W2 BAD.txt";
    // The file is written in binary so the CRLF line ends reach the file as written.
    std::ofstream(file, std::ios::binary)
        << "FORM 1098-E\r\n" << testing::kKey1098E
        << "\r\n{BEGIN DATA}\r\nFIRST RECIPIENT\r\n123-45-6789\r\n12.3.4\r\n{END DATA}\r\n";
    const std::u8string u8name = file.u8string();
    // The char8_t bytes are copied into a std::string, giving the UTF-8 path the tool takes as an
    // argument.
    const std::string extract(u8name.begin(), u8name.end());

    const nlohmann::json json = nlohmann::json::parse(RunTool({"check", "--format", "json", extract}).out);
    const std::string named = json["extract"];
    EXPECT_EQ(named, extract);
    // Converting back through u8string makes the path read as UTF-8 rather than in the narrow code
    // page.
    EXPECT_TRUE(fs::exists(fs::path(std::u8string(named.begin(), named.end()))));
    EXPECT_NE(RunTool({"check", extract}).out.find("EXTRACT = " + extract + "\n"), std::string::npos);
    // Passing an error_code keeps remove_all from throwing, and failed EXPECTs do not return
    // early, so cleanup runs either way.
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

TEST(HelpAndVersion, CommandHelpShowsItsOwnUsage) {
    const CliResult result = RunTool({"fields", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: ql2019dm-cli fields FORM\n")) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(HelpAndVersion, VersionIsProgramNameAndVersionNumber) {
    const CliResult result = RunTool({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // The expected text is built by literal concatenation, so QL_VERSION must expand to a string
    // literal.
    EXPECT_EQ(result.out, "ql2019dm-cli " QL_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ql
