// What a pending file leaves behind when the process is ended part way: nothing. A child
// process writes a pending file and waits; the test ends it with a signal.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

class PendingFileSignals : public ::testing::Test {
protected:
    std::string folder;
    std::string model;
    std::string finalName;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ql-pending-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        model = folder + "/e.txt";
        finalName = folder + "/2019DM_e.txt";
        std::ofstream(model) << "the extract";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A child that has written part of the import file into a pending file and waits to
    // be ended; its process id once the pending file exists.
    pid_t ChildWithAPendingFile(FileSystem::PendingFiles kind) const {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            FileSystem files(kind);
            const auto pending = files.BeginFile(finalName, model);
            const bool written = pending && pending->Write(std::string(1 << 20, 'x'));
            if (write(ready[1], written ? "1" : "0", 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char answer = '0';
        const bool told = read(ready[0], &answer, 1) == 1 && answer == '1';
        close(ready[0]);
        if (!told && child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        return child;
    }

    static int EndedStatus(pid_t child, int signal) {
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// A named pending file (where the system offers no unnamed one) is removed by SIGINT,
// SIGTERM and SIGHUP, and the process ends with 128 + the signal's number.
TEST_F(PendingFileSignals, EachEndingSignalRemovesTheNamedPendingFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = ChildWithAPendingFile(FileSystem::PendingFiles::Named);
        ASSERT_GT(child, 0);
        EXPECT_EQ(Entries().size(), 2u) << "the pending file has a name while it is written";
        EXPECT_EQ(EndedStatus(child, signal), 128 + signal);
        EXPECT_EQ(Entries(), std::vector<std::string>{"e.txt"});
    }
}

// An unnamed pending file is never seen in the folder, and not even SIGKILL, which no
// program can handle, leaves anything behind.
TEST_F(PendingFileSignals, UnnamedPendingFileLeavesNothingWhateverEndsTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = ChildWithAPendingFile(FileSystem::PendingFiles::UnnamedWherePossible);
        ASSERT_GT(child, 0);
        if (Entries().size() != 1) {
            EndedStatus(child, SIGKILL);
            GTEST_SKIP() << "this file system offers no unnamed files";
        }
        EXPECT_EQ(EndedStatus(child, signal), 128 + signal);
        EXPECT_EQ(Entries(), std::vector<std::string>{"e.txt"});
    }
}

}  // namespace
}  // namespace ql
