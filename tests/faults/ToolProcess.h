#pragma once
// Runs the console tool as a separate program, the way a user's script or another
// application does, under conditions a test cannot set up in-process: a file-size limit,
// another user, a private full disk. POSIX systems only.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ql::faults {

// The unprivileged user that stands in for an ordinary user when the tests run as root.
inline constexpr uid_t kNobody = 65534;

struct ToolRun {
    std::vector<std::string> args;                                 // after the program name
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child
    std::optional<rlim_t> fileSizeLimit;  // bytes; SIGXFSZ is ignored, so writes fail
    std::optional<uid_t> user;            // run as this user (and group of that number)
    // Shell commands run in a private mount namespace before and after the tool (mounting
    // a small disk, copying what it holds back out). A failed setup ends the run with
    // kNotPossibleHere.
    std::optional<std::string> setupInPrivateMounts;
    std::string teardownInPrivateMounts = ":";
    std::string outputFolder;  // where the child's stdout and stderr are kept
    std::string workingFolder;  // the tool's current folder; empty: the test's
};

struct ToolResult {
    int exitCode = -1;  // 128 + signal when killed by a signal
    std::string out;
    std::string err;
    long peakMemoryKb = 0;  // the child's peak resident size
    bool timedOut = false;
};

inline constexpr int kNotPossibleHere = 77;

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char ch : text) {
        if (ch == '\'') {
            quoted += "'\\''";
        } else {
            quoted += ch;
        }
    }
    return quoted + "'";
}

[[noreturn]] inline void ExecTool(const ToolRun& run, int out, int err) {
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    if (!run.workingFolder.empty() && chdir(run.workingFolder.c_str()) != 0) _exit(kNotPossibleHere);
    if (run.fileSizeLimit) {
        signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
        const rlimit limit{*run.fileSizeLimit, *run.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kNotPossibleHere);
    }
    if (run.user) {
        if (setgroups(0, nullptr) != 0 || setgid(*run.user) != 0 || setuid(*run.user) != 0) {
            _exit(kNotPossibleHere);
        }
    }
    std::vector<std::string> words;
    if (run.setupInPrivateMounts) {
        std::string script = "{ " + *run.setupInPrivateMounts + "; } || exit " +
                             std::to_string(kNotPossibleHere) + "; " + ShellQuoted(QL_CLI_PATH);
        for (const std::string& arg : run.args) script += " " + ShellQuoted(arg);
        script += "; status=$?; " + run.teardownInPrivateMounts + "; exit $status";
        words = {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script};
    } else {
        words.push_back(QL_CLI_PATH);
        words.insert(words.end(), run.args.begin(), run.args.end());
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(run.setupInPrivateMounts ? kNotPossibleHere : 127);
}

// Runs the tool and waits for it; a tool that has not ended after `limit` is killed
// (a hang is a failure of its own, reported as timedOut).
inline ToolResult RunTool(const ToolRun& run,
                          std::chrono::seconds limit = std::chrono::seconds(300)) {
    const std::string outPath = run.outputFolder + "/tool.stdout";
    const std::string errPath = run.outputFolder + "/tool.stderr";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ToolResult result;
    const pid_t child = fork();
    if (child == 0) ExecTool(run, out, err);
    close(out);
    close(err);
    if (child < 0) return result;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakMemoryKb = usage.ru_maxrss;
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace ql::faults
