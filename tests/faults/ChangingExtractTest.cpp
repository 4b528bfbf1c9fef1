// An extract that changes while the console tool reads it: cut short (the mapped pages
// vanish) or rewritten in place. The run fails with its own message, saves nothing and
// leaves no file behind; it never dies of SIGBUS nor saves a mix of two versions.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FaultFixture.h"
#include "ProcessMaps.h"
#include "extract/Failure.h"
#include "extract/VerificationRun.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"

namespace ql::faults {
namespace {

// A 1098-E extract of about 50 MB: long enough a run that it can be caught part way.
void WriteLargeExtract(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "FORM 1098-E\r\n" << kKey1098E << "\r\n{BEGIN DATA}\r\n";
    for (int i = 0; i < 1500000; ++i) {
        out << "RECIPIENT " << i << "\r\n123456789\r\n1.00\r\n";
    }
    out << "{END DATA}\r\n";
}

// Where the record of that number (from 0) begins in the extract above.
std::size_t OffsetOfRecord(int record) {
    std::size_t offset = std::string("FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n").size();
    for (int i = 0; i < record; ++i) {
        offset += std::string("RECIPIENT " + std::to_string(i) + "\r\n123456789\r\n1.00\r\n").size();
    }
    return offset;
}

// Starts the tool, stops it once it has mapped `extract`, applies `change`, lets it go on
// and waits for its end. Nothing when the tool ended before it could be caught.
std::optional<ToolResult> RunChangedPartWay(const ToolRun& run, const std::string& extract,
                                            const std::function<void()>& change) {
    const std::string outPath = run.outputFolder + "/tool.stdout";
    const std::string errPath = run.outputFolder + "/tool.stderr";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = fork();
    if (child == 0) {
        // A process group of its own: should the group the test runs in lose its last
        // tie to its session while the tool is stopped, the system would end the tool.
        setpgid(0, 0);
        ExecTool(run, out, err);
    }
    close(out);
    close(err);
    if (child < 0) return std::nullopt;
    int status = 0;
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
        if (ql::testing::MapsFile(std::to_string(child), extract)) {
            kill(child, SIGSTOP);
            change();
            kill(child, SIGCONT);
            caught = true;
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!caught) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return std::nullopt;
    }
    ToolResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

class ChangingExtract : public FaultFixture {};

TEST_F(ChangingExtract, FailsTheRunAndLeavesNothing) {
    const fs::path extract = work / "LARGE.txt";
    const std::string message =
        "The extract changed while it was being read; nothing was saved.\n\nEXTRACT = " +
        extract.string() + ".\n";
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"cut short", [&] { fs::resize_file(extract, 1000000); }},
        {"rewritten in place, the layout kept",
         [&] {
             std::fstream file(extract, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(OffsetOfRecord(1400000)));
             file << "REWRITTEN ";
         }},
        {"rewritten in place, the layout broken",
         [&] {
             std::fstream file(extract, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(20000000);
             file << "\r\nREWRITTEN 1\r\n987654321\r\n9.00\r\n";
         }},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"verify", extract.string()},
        {"verify", "--no-save", extract.string()},
        {"check", extract.string()},
    };
    for (const Change& change : changes) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(std::string(change.what) + ", " + command.front() + " " + command[1]);
            WriteLargeExtract(extract);
            const std::optional<ToolResult> result =
                RunChangedPartWay(Tool(command), extract.string(), change.apply);
            if (!result) GTEST_SKIP() << "the run ended before it could be caught";
            EXPECT_EQ(result->exitCode, 1);
            EXPECT_EQ(result->err, message);
            EXPECT_EQ(TakeSnapshot(work).size(), 1u) << "only the extract is left";
            EXPECT_FALSE(fs::exists(IniFile()));
        }
    }
}

}  // namespace
}  // namespace ql::faults

namespace ql::faults {
namespace {

// Two runs on one extract, in the window's order (verify, then save when the user says
// so): the first reads it, the extract is replaced by a newer version, the second reads
// and saves that; the first, saving last, must not put its older import file in place.
TEST_F(ChangingExtract, ImportFileInPlaceComesFromTheNewestExtract) {
    const fs::path extract = work / "E.txt";
    const std::string older = kExample1098E;
    std::string newer = kExample1098E;
    newer.replace(newer.find("FIRST"), 5, "NEWER");
    Write(extract, older);
    FileSystem files;
    TextDirectoryStore store(config.string());
    IVerificationFeedback quiet;

    VerificationRun first(files, store);
    first.Verify(extract.string(), ValueContext{}, quiet);

    Write(work / "E.new", newer);
    fs::rename(work / "E.new", extract);
    VerificationRun second(files, store);
    second.Verify(extract.string(), ValueContext{}, quiet);
    second.SaveImportFile(quiet);
    const std::string newerImport = ReadBytes((work / "2019DM_E.txt").string());
    EXPECT_NE(newerImport.find("NEWER RECIPIENT"), std::string::npos);

    try {
        first.SaveImportFile(quiet);
        ADD_FAILURE() << "the older run saved";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "The extract changed while it was being read; nothing was saved.\r\n\r\n"
                  "EXTRACT = " + extract.string());
    }
    EXPECT_EQ(ReadBytes((work / "2019DM_E.txt").string()), newerImport);
    EXPECT_EQ(TakeSnapshot(work).size(), 2u) << "the extract and the newer import file only";
}

}  // namespace
}  // namespace ql::faults

namespace ql::faults {
namespace {

// A run that let go of its extract before saving (as the console tool does, so that the
// pages go while the import file is synced) saves the same import file, streamed or kept
// in memory, and still refuses to save once the extract changed.
TEST_F(ChangingExtract, RunThatLetGoOfItsExtractStillSeesItChange) {
    const fs::path extract = work / "E.txt";
    const fs::path import = work / "2019DM_E.txt";
    FileSystem files;
    TextDirectoryStore store(config.string());
    IVerificationFeedback quiet;
    for (const OutputPlan plan : {OutputPlan::Save, OutputPlan::InMemory}) {
        SCOPED_TRACE(plan == OutputPlan::Save ? "streamed" : "in memory");
        Write(extract, kExample1098E);
        VerificationRun kept(files, store);
        kept.Verify(extract.string(), ValueContext{}, quiet, plan);
        kept.SaveImportFile(quiet);
        const std::string expected = ReadBytes(import.string());
        fs::remove(import);

        VerificationRun released(files, store);
        released.Verify(extract.string(), ValueContext{}, quiet, plan);
        released.ReleaseExtract();
        EXPECT_TRUE(released.Lines().Empty());
        released.SaveImportFile(quiet);
        EXPECT_EQ(ReadBytes(import.string()), expected);

        VerificationRun changed(files, store);
        changed.Verify(extract.string(), ValueContext{}, quiet, plan);
        changed.ReleaseExtract();
        Write(work / "E.new", kExample1098E + "\r\n");
        fs::rename(work / "E.new", extract);
        EXPECT_THROW(changed.SaveImportFile(quiet), Failure);
        EXPECT_EQ(ReadBytes(import.string()), expected) << "the earlier import file stays";
        fs::remove(import);
    }
}

}  // namespace
}  // namespace ql::faults
