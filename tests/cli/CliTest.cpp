// The console tool's commands, run in-process with string streams.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalogue/uSchema.h"
#include "cli/CliMain.h"

namespace ql {
namespace {

struct CliResult {
    int exitCode;
    std::string out;
    std::string err;
};

CliResult RunTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = RunCli(args, out, err);
    return {exitCode, out.str(), err.str()};
}

std::string ExpectedFieldLines(int formIndex) {
    std::string text;
    const std::vector<std::string> fields = FormFields(formIndex);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        text += std::to_string(index) + '\t' + fields[index].front() + '\t' +
                fields[index].substr(1) + '\n';
    }
    return text;
}

TEST(FormsCommand, ListsTheOfferedFormsInSelectorOrder) {
    std::string expected;
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        expected += std::string(FormNames[index]) + '\n';
    }
    const CliResult result = RunTool({"forms"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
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
    EXPECT_TRUE(result.out.ends_with("\n71\tI\tDEC Column (d)\n"));
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
}

TEST(FieldsCommand, FormNameIsUpperCasedFirst) {
    const std::pair<std::string, int> cases[] = {
        {"w-2c", 34}, {"1095-b ci", 5}, {"1099-Misc", 21}, {"w-2g", 35}};
    for (const auto& [typed, formIndex] : cases) {
        const CliResult result = RunTool({"fields", typed});
        EXPECT_EQ(result.exitCode, 0) << typed;
        EXPECT_EQ(result.out, ExpectedFieldLines(formIndex)) << typed;
    }
}

TEST(FieldsCommand, UnknownOrHiddenFormsAreNotFound) {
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
        const std::string shown = args.empty() ? "(none)" : args.front();
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_TRUE(result.err.starts_with(errStart)) << result.err;
    }
}

TEST(HelpAndVersion, HelpListsEveryCommandOnStdout) {
    for (const char* option : {"--help", "-h"}) {
        const CliResult result = RunTool({option});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with("Usage: ql2019dm-cli COMMAND [ARGUMENTS]\n"));
        for (const char* expected : {"\n  forms ", "\n  fields FORM ", "--version", "--help"}) {
            EXPECT_NE(result.out.find(expected), std::string::npos) << expected;
        }
        EXPECT_EQ(result.out.find('\r'), std::string::npos);
        EXPECT_TRUE(result.out.ends_with("\n"));
    }
}

TEST(HelpAndVersion, NoArgumentsShowTheSameUsageOnStderr) {
    EXPECT_EQ(RunTool({}).err, RunTool({"--help"}).out);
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
    EXPECT_EQ(result.out, "ql2019dm-cli 1.0.0\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ql
