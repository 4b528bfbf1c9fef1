// What the console tool writes to a terminal: an extract's control bytes are shown as
// "\xNN", so an escape sequence in a value cannot drive the terminal; a file or a pipe
// gets the bytes as they are.

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FaultFixture.h"

namespace ql::faults {
namespace {

// An amount that would set the terminal's title and colour.
const std::string kHostileAmount = "1\x1B]0;owned\x07\x1B[31m2";

struct Terminal {
    int exitCode = -1;
    std::string shown;  // stdout and stderr as the terminal received them
};

// Runs the tool with its standard output and error on a pseudo-terminal.
Terminal RunOnTerminal(const std::vector<std::string>& args, const std::string& configFolder) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", configFolder.c_str(), 1);
        std::vector<std::string> words = {QL_CLI_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Terminal terminal;
    if (pid < 0) return terminal;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            terminal.shown.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the tool has ended
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    terminal.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return terminal;
}

class TerminalOutput : public FaultFixture {
protected:
    std::string extract;
    void SetUp() override {
        FaultFixture::SetUp();
        extract = WriteExtract(
            "E.txt", CrLfLines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT",
                                "123-45-6789", kHostileAmount, "{END DATA}"}));
    }
};

TEST_F(TerminalOutput, ControlBytesOfTheExtractAreShownNotObeyed) {
    const std::vector<std::vector<std::string>> runs = {
        {"check", extract},
        {"check", "--format", "csv", extract},
        {"verify", "--no-save", extract},
        {"verify", "--no-save", "--all-errors", extract},
    };
    for (const std::vector<std::string>& args : runs) {
        const Terminal terminal = RunOnTerminal(args, config.string());
        EXPECT_EQ(terminal.exitCode, 1) << args[0];
        EXPECT_EQ(terminal.shown.find('\x1B'), std::string::npos) << terminal.shown;
        EXPECT_EQ(terminal.shown.find('\x07'), std::string::npos) << terminal.shown;
        EXPECT_NE(terminal.shown.find("1\\x1B]0;owned\\x07\\x1B[31m2"), std::string::npos)
            << terminal.shown;
    }
}

TEST_F(TerminalOutput, AFileOrPipeGetsTheBytesAsTheyAre) {
    const ToolResult result = RunTool(Tool({"check", "--format", "csv", extract}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find(kHostileAmount), std::string::npos);
}

}  // namespace
}  // namespace ql::faults
