#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
// <windows.h> names the A/W variants through macros that would rename these methods.
#undef ReplaceFile

#include "platform/WideText.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ProcessMaps.h"
#include "extract/Failure.h"
#include "platform/FileSupport.h"

namespace ql {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The program's file names are UTF-8 on Windows and bytes elsewhere.
fs::path FsPath(const std::string& name) {
#ifdef _WIN32
    return fs::path(Widen(name));
#else
    return fs::path(name);
#endif
}

std::string NameOf(const fs::path& path) {
#ifdef _WIN32
    return Narrow(path.wstring());
#else
    return path.string();
#endif
}

// The system's own text for the failures the tests provoke.
enum class SystemFailure { kNoSuchFile, kNoSuchFolder, kFolderAsFile };

std::string SystemTextFor(SystemFailure failure) {
#ifdef _WIN32
    constexpr unsigned long kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5;
    switch (failure) {
        case SystemFailure::kNoSuchFile: return WindowsErrorText(kFileNotFound);
        case SystemFailure::kNoSuchFolder: return WindowsErrorText(kPathNotFound);
        case SystemFailure::kFolderAsFile: return WindowsErrorText(kAccessDenied);
    }
#else
    switch (failure) {
        case SystemFailure::kNoSuchFile: return SystemReason(ENOENT);
        case SystemFailure::kNoSuchFolder: return SystemReason(ENOENT);
        case SystemFailure::kFolderAsFile: return SystemReason(EISDIR);
    }
#endif
    return {};
}

// A fresh folder of its own for every test, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("ql-files-" + std::to_string(random()));
        fs::create_directories(path_);
        path_ = fs::canonical(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class FileSystemTest : public ::testing::Test {
protected:
    TemporaryFolder dir;
    FileSystem files;

    // Names with the system's own separator, as the program quotes them.
    std::string Folder() const { return NameOf(dir.path()) + kSeparator; }
    std::string PathOf(const std::string& name) const {
        return NameOf((dir.path() / FsPath(name)).make_preferred());
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(FsPath(path), std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(FsPath(path), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(NameOf(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
#ifndef _WIN32
    // The folder's entries as the system names them, in any encoding, pipes included.
    std::vector<std::string> ByteEntries() const {
        std::vector<std::string> names;
        DIR* folder = opendir(Folder().c_str());
        while (const dirent* entry = folder ? readdir(folder) : nullptr) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        if (folder) closedir(folder);
        std::sort(names.begin(), names.end());
        return names;
    }
#endif
    std::string FailureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "no failure";
    }

#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif
};

TEST_F(FileSystemTest, ReadsEveryByte) {
    const std::string bytes = "FORM W-2\r\nKEY\0\xFF\r\x80"s;
    Write(PathOf("x.txt"), bytes);
    EXPECT_EQ(files.ReadWholeFile(PathOf("x.txt")), bytes);
    Write(PathOf("empty.txt"), "");
    EXPECT_EQ(files.ReadWholeFile(PathOf("empty.txt")), "");
}

TEST_F(FileSystemTest, MissingFileNamesItsFullPathAndTheReason) {
    const std::string path = PathOf("missing.txt");
    EXPECT_EQ(FailureOf([&] { files.ReadWholeFile(path); }),
              "Cannot open file \"" + path + "\". " + SystemTextFor(SystemFailure::kNoSuchFile));
}

TEST_F(FileSystemTest, RelativeNamesAreQuotedInFull) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const std::string message = FailureOf([&] { files.ReadWholeFile("sub/../gone.txt"); });
    fs::current_path(previous);
    EXPECT_EQ(message, "Cannot open file \"" + PathOf("gone.txt") + "\". " +
                           SystemTextFor(SystemFailure::kNoSuchFile));
}

TEST_F(FileSystemTest, FolderIsNotReadAsAFile) {
    ASSERT_TRUE(fs::create_directory(dir.path() / "folder"));
    EXPECT_EQ(FailureOf([&] { files.ReadWholeFile(PathOf("folder")); }),
              "Cannot open file \"" + PathOf("folder") + "\". " +
                  SystemTextFor(SystemFailure::kFolderAsFile));
    EXPECT_FALSE(files.IsExistingFile(PathOf("folder")));
}

#ifndef _WIN32
TEST_F(FileSystemTest, PipeIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    EXPECT_EQ(FailureOf([&] { files.ReadWholeFile(PathOf("pipe")); }),
              "Cannot open file \"" + PathOf("pipe") + "\". Not a regular file");
}

TEST_F(FileSystemTest, UnreadableFileGivesTheSystemReason) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    Write(PathOf("locked.txt"), "x");
    ASSERT_EQ(chmod(PathOf("locked.txt").c_str(), 0), 0);
    EXPECT_EQ(FailureOf([&] { files.ReadWholeFile(PathOf("locked.txt")); }),
              "Cannot open file \"" + PathOf("locked.txt") + "\". Permission denied");
}
#endif

TEST_F(FileSystemTest, IsExistingFile) {
    Write(PathOf("x.txt"), "x");
    EXPECT_TRUE(files.IsExistingFile(PathOf("x.txt")));
    EXPECT_FALSE(files.IsExistingFile(PathOf("y.txt")));
    EXPECT_FALSE(files.IsExistingFile(""));
}

TEST_F(FileSystemTest, ReplaceFileCreatesAndReplaces) {
    const std::string path = PathOf("2019DM_X.txt");
    files.ReplaceFile(path, "a,b\r\n");
    EXPECT_EQ(Read(path), "a,b\r\n");
    files.ReplaceFile(path, "\xE9,\"x\"\r\n\0end"s);
    EXPECT_EQ(Read(path), "\xE9,\"x\"\r\n\0end"s);
    files.ReplaceFile(path, "");
    EXPECT_EQ(Read(path), "");
    EXPECT_TRUE(files.IsExistingFile(path));
    EXPECT_EQ(Entries(), std::vector<std::string>{"2019DM_X.txt"});
}

TEST_F(FileSystemTest, ReplaceFileTakesNamesUpToTheSystemsLimit) {
    // The longest name a folder holds: the new content's temporary name must fit too.
    const std::string path = PathOf(std::string(255, 'a'));
    files.ReplaceFile(path, "one");
    files.ReplaceFile(path, "two");
    EXPECT_EQ(Read(path), "two");
    EXPECT_EQ(Entries(), std::vector<std::string>{std::string(255, 'a')});
}

TEST_F(FileSystemTest, ReplaceFileInAMissingFolderFails) {
    const std::string path = PathOf("no/such/2019DM_X.txt");
    EXPECT_EQ(FailureOf([&] { files.ReplaceFile(path, "x"); }),
              "Cannot create file \"" + path + "\". " +
                  SystemTextFor(SystemFailure::kNoSuchFolder));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(FileSystemTest, ReplaceFileOverAFolderFails) {
    ASSERT_TRUE(fs::create_directory(dir.path() / "target"));
    EXPECT_EQ(FailureOf([&] { files.ReplaceFile(PathOf("target"), "x"); }),
              "Cannot create file \"" + PathOf("target") + "\". " +
                  SystemTextFor(SystemFailure::kFolderAsFile));
}

#ifndef _WIN32
// A write that fails part way (the file size limit stands in for a full disk) keeps
// the earlier import file as it was and leaves no partial file behind.
TEST_F(FileSystemTest, FailedWriteKeepsTheEarlierFile) {
    const std::string path = PathOf("2019DM_X.txt");
    Write(path, "earlier import\r\n");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        FailureOf([&] { files.ReplaceFile(path, std::string(200000, 'x')); });
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Read(path), "earlier import\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"2019DM_X.txt"});
}

// File names are bytes: a name that is not valid UTF-8 is read, replaced and quoted
// exactly as given.
TEST_F(FileSystemTest, NamesAreBytesInAnyEncoding) {
    const std::string names[] = {"Jos\xe9 \"X\" %s.txt", "\xff\xfe\x80.txt", "caf\xc3\xa9 d'o.txt"};
    for (const std::string& name : names) {
        const std::string path = Folder() + name;
        Write(path, "FORM W-2\r\n");
        ASSERT_EQ(Read(path), "FORM W-2\r\n") << name;
        EXPECT_TRUE(files.IsExistingFile(path)) << name;
        EXPECT_EQ(files.ReadWholeFile(path), "FORM W-2\r\n") << name;
        files.ReplaceFile(path, "new");
        EXPECT_EQ(Read(path), "new") << name;
        EXPECT_EQ(FullPath(path), path);
        EXPECT_EQ(FailureOf([&] { files.ReadWholeFile(path + "x"); }),
                  "Cannot open file \"" + path + "x\". No such file or directory");
    }
    EXPECT_EQ(ByteEntries().size(), std::size(names));
    for (const std::string& name : names) unlink((Folder() + name).c_str());
}

// A pipe (or a device) of the target's name is never swapped for a regular file.
TEST_F(FileSystemTest, ReplaceFileRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    EXPECT_EQ(FailureOf([&] { files.ReplaceFile(PathOf("pipe"), "x"); }),
              "Cannot create file \"" + PathOf("pipe") + "\". Not a regular file");
    struct stat info {};
    ASSERT_EQ(stat(PathOf("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(ByteEntries(), std::vector<std::string>{"pipe"});
}

// A symbolic link at the final name is refused, whoever made it and wherever it points:
// its target and the link stay as they were, and nothing else is left in the folder.
TEST_F(FileSystemTest, ReplaceFileRefusesALinkAtTheFinalName) {
    struct Case {
        const char* what;
        const char* target;  // relative to the folder; "missing" does not exist
    };
    const Case cases[] = {{"to a file", "target.txt"}, {"dangling", "missing"}};
    const std::string refused = "Cannot create file \"" + PathOf("link.txt") +
                                "\". Is a symbolic link, which is neither written through "
                                "nor replaced";
    using Save = std::function<void(FileSystem&, const std::string&)>;
    const std::pair<const char*, Save> saves[] = {
        {"ReplaceFile", [](FileSystem& fs, const std::string& p) { fs.ReplaceFile(p, "new"); }},
        {"ReplaceFileLike",
         [this](FileSystem& fs, const std::string& p) {
             fs.ReplaceFileLike(p, "new", PathOf("target.txt"));
         }},
        {"BeginFile, then a link planted before Commit",
         [this](FileSystem& fs, const std::string& p) {
             const fs::path planted = fs::read_symlink(FsPath(p));
             fs::remove(FsPath(p));
             const auto pending = fs.BeginFile(p, PathOf("target.txt"));
             ASSERT_TRUE(pending);
             ASSERT_TRUE(pending->Write("new"));
             ASSERT_EQ(symlink(planted.c_str(), p.c_str()), 0);
             pending->Commit();
         }},
    };
    for (const Case& test : cases) {
        for (const auto& [how, save] : saves) {
            SCOPED_TRACE(std::string(test.what) + ", " + how);
            Write(PathOf("target.txt"), "old");
            fs::remove(FsPath(PathOf("link.txt")));
            ASSERT_EQ(symlink(test.target, PathOf("link.txt").c_str()), 0);
            for (const FileSystem::PendingFiles kind :
                 {FileSystem::PendingFiles::UnnamedWherePossible, FileSystem::PendingFiles::Named}) {
                FileSystem chosen(kind);
                EXPECT_EQ(FailureOf([&] { save(chosen, PathOf("link.txt")); }), refused);
                EXPECT_EQ(Read(PathOf("target.txt")), "old");
                EXPECT_EQ(fs::read_symlink(FsPath(PathOf("link.txt"))).string(), test.target);
                EXPECT_EQ(ByteEntries(), (std::vector<std::string>{"link.txt", "target.txt"}));
            }
        }
    }
}

// A file read (mapped) and then changed: the content tells so. Cut short, reading on gives
// zeros where the file ended instead of SIGBUS.
TEST_F(FileSystemTest, ContentTellsWhetherItsFileChanged) {
    const std::string path = PathOf("extract.txt");
    const std::string bytes(3 * 4096 + 100, 'a');
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    };
    const auto later = [&path] {
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    const Case cases[] = {
        {"untouched", [] {}, false},
        {"cut short", [&] { ASSERT_EQ(truncate(path.c_str(), 10), 0); }, true},
        {"rewritten in place",
         [&] {
             Write(path, std::string(bytes.size(), 'b'));
             later();
         },
         true},
        {"replaced", [&] {
             Write(PathOf("new.txt"), bytes);
             ASSERT_EQ(rename(PathOf("new.txt").c_str(), path.c_str()), 0);
         }, true},
        {"removed", [&] { ASSERT_EQ(unlink(path.c_str()), 0); }, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Write(path, bytes);
        const FileContent content = files.ReadFile(path);
        ASSERT_EQ(content.View().size(), bytes.size());
        test.change();
        const char last = content.View().back();  // SIGBUS here, were it not guarded
        EXPECT_EQ(content.Changed(), test.changed);
        if (std::string(test.what) == "cut short") EXPECT_EQ(last, '\0');
    }
}

// The check before a pending file is put in place runs while the folder is locked, and a
// check that fails puts nothing in place.
TEST_F(FileSystemTest, CommitChecksWhileTheFolderIsLocked) {
    Write(PathOf("model.txt"), "model");
    const auto pending = files.BeginFile(PathOf("out.txt"), PathOf("model.txt"));
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->Write("content"));
    bool locked = false;
    pending->CommitAfter([&] {
        const int folder = open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        locked = flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(folder);
    });
    EXPECT_TRUE(locked);
    EXPECT_EQ(Read(PathOf("out.txt")), "content");

    const auto refused = files.BeginFile(PathOf("out.txt"), PathOf("model.txt"));
    ASSERT_TRUE(refused);
    ASSERT_TRUE(refused->Write("newer"));
    EXPECT_EQ(FailureOf([&] { refused->CommitAfter([] { throw Failure("changed"); }); }),
              "changed");
    EXPECT_EQ(Read(PathOf("out.txt")), "content");
    EXPECT_EQ(ByteEntries(), (std::vector<std::string>{"model.txt", "out.txt"}));
}


// A new file written from another one (an import file from its extract) gets that file's
// permission bits less the process's mask; a replaced file keeps its own bits. A report
// (ReplaceFileWithRightsOf) gets the extract's bits, new or replacing a file, whatever the
// replaced file had.
TEST_F(FileSystemTest, ReplaceFileLikeTakesTheModelsPermissionsForANewFile) {
    struct Case {
        bool report;  // ReplaceFileWithRightsOf rather than ReplaceFileLike
        mode_t model;
        mode_t mask;
        std::optional<mode_t> existing;  // the file replaced, if any
        mode_t expected;
    };
    const Case cases[] = {
        {false, 0600, 022, std::nullopt, 0600},
        {false, 0640, 022, std::nullopt, 0640},
        {false, 0666, 077, std::nullopt, 0600},  // never more than the mask allows
        {false, 0644, 022, std::nullopt, 0644},
        {false, 0755, 022, std::nullopt, 0755},
        {false, 0600, 022, 0644, 0644},  // a replaced file keeps its own
        {false, 0644, 022, 0600, 0600},
        {true, 0600, 022, std::nullopt, 0600},
        {true, 0600, 022, 0644, 0600},  // a wider report file is narrowed
        {true, 0640, 022, 0666, 0640},
        {true, 0644, 022, 0600, 0644},  // a report is as readable as its extract
        {true, 0666, 077, 0644, 0600},  // never more than the mask allows
    };
    const std::string model = PathOf("W2_EXTRACT.txt");
    const std::string target = PathOf("2019DM_W2_EXTRACT.txt");
    // A report is also written piece by piece through a pending file, with the same rights.
    for (const Case& c : cases) {
        for (const bool pending : {false, true}) {
            if (pending && !c.report) continue;
            const std::string label = std::string(c.report ? "report " : "") +
                                      (pending ? "pending " : "") + std::to_string(c.model) + "/" +
                                      std::to_string(c.mask);
            Write(model, "FORM W-2\r\n");
            ASSERT_EQ(chmod(model.c_str(), c.model), 0);
            unlink(target.c_str());
            if (c.existing) {
                Write(target, "earlier");
                ASSERT_EQ(chmod(target.c_str(), *c.existing), 0);
            }
            const mode_t previousMask = umask(c.mask);
            if (pending) {
                const std::unique_ptr<IPendingFile> file = files.BeginFileWithRightsOf(target, model);
                ASSERT_TRUE(file) << label;
                EXPECT_TRUE(file->Write("a,") && file->Write("b\r\n")) << label;
                file->Commit();
            } else if (c.report) {
                files.ReplaceFileWithRightsOf(target, "a,b\r\n", model);
            } else {
                files.ReplaceFileLike(target, "a,b\r\n", model);
            }
            umask(previousMask);
            struct stat info {};
            ASSERT_EQ(stat(target.c_str(), &info), 0) << label;
            EXPECT_EQ(info.st_mode & 07777, c.expected) << label;
            EXPECT_EQ(Read(target), "a,b\r\n") << label;
        }
    }
    // A model that is gone gives the usual permissions.
    unlink(target.c_str());
    const mode_t previousMask = umask(022);
    files.ReplaceFileLike(target, "x", PathOf("gone.txt"));
    umask(previousMask);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(FileSystemTest, UnwritableFolderKeepsTheEarlierFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    const std::string path = PathOf("2019DM_X.txt");
    Write(path, "earlier");
    ASSERT_EQ(chmod(PathOf("").c_str(), 0500), 0);
    const std::string message = FailureOf([&] { files.ReplaceFile(path, "new"); });
    chmod(PathOf("").c_str(), 0700);
    EXPECT_EQ(message.rfind("Cannot create file \"" + path + "\". ", 0), 0u) << message;
    EXPECT_EQ(Read(path), "earlier");
}
#endif

#ifdef _WIN32
// Names reach the system as UTF-16: a folder named in another script is found, written
// and quoted as it is, whatever the ANSI code page.
TEST_F(FileSystemTest, NamesInAnyScriptOnWindows) {
    const std::string folder = PathOf("\xCE\xA6\xCE\xAC\xCE\xBA\xCE\xB5\xCE\xBB\xCE\xBF\xCF\x82");  // Greek
    ASSERT_TRUE(fs::create_directory(FsPath(folder)));
    const std::string path = folder + "\\W2 \xE2\x82\xAC.txt";
    files.ReplaceFile(path, "FORM W-2\r\n");
    EXPECT_EQ(Read(path), "FORM W-2\r\n");
    EXPECT_TRUE(files.IsExistingFile(path));
    EXPECT_EQ(files.ReadWholeFile(path), "FORM W-2\r\n");
    EXPECT_EQ(FullPath(path), path);
    EXPECT_EQ(FailureOf([&] { files.ReadWholeFile(path + "x"); }),
              "Cannot open file \"" + path + "x\". " + SystemTextFor(SystemFailure::kNoSuchFile));
}

// A read-only import file is reported before anything is written and stays as it was.
TEST_F(FileSystemTest, ReadOnlyFileKeepsTheEarlierContentOnWindows) {
    const std::string path = PathOf("2019DM_X.txt");
    Write(path, "earlier");
    fs::permissions(FsPath(path), fs::perms::owner_write, fs::perm_options::remove);
    const std::string message = FailureOf([&] { files.ReplaceFile(path, "new"); });
    fs::permissions(FsPath(path), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". " +
                           SystemTextFor(SystemFailure::kFolderAsFile));
    EXPECT_EQ(Read(path), "earlier");
    EXPECT_EQ(Entries(), std::vector<std::string>{"2019DM_X.txt"});
}

// Beyond MAX_PATH (260 characters) the calls take the long form of the name.
TEST_F(FileSystemTest, PathsLongerThanMaxPathOnWindows) {
    const std::string deep = PathOf(std::string(120, 'd')) + "\\" + std::string(120, 'e');
    ASSERT_TRUE(fs::create_directories(FsPath("\\\\?\\" + deep)));
    const std::string path = deep + "\\2019DM_" + std::string(60, 'x') + ".txt";
    ASSERT_GT(path.size(), 260u);
    files.ReplaceFile(path, "one");
    files.ReplaceFile(path, "two");
    EXPECT_TRUE(files.IsExistingFile(path));
    EXPECT_EQ(files.ReadWholeFile(path), "two");
    EXPECT_EQ(FullPath(path), path);
}

// Names as Windows writes them, whatever form the caller gave: backslashes, the working
// folder's drive and folder for a relative name, no \\?\ prefix unless the name needs it.
TEST_F(FileSystemTest, FullPathIsAsWindowsWritesIt) {
    const std::string longName = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') +
                                 "\\x.txt";
    const struct {
        std::string given;
        std::string full;
    } cases[] = {
        {"C:/a/b/x.txt", "C:\\a\\b\\x.txt"},
        {"\\\\?\\C:\\a\\x.txt", "C:\\a\\x.txt"},
        {"\\\\?\\UNC\\server\\share\\x.txt", "\\\\server\\share\\x.txt"},
        {"Z:\\mapped\\x.txt", "Z:\\mapped\\x.txt"},
        {"\\\\?\\" + longName, "\\\\?\\" + longName},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPath(c.given), c.full) << c.given;

    const fs::path previous = fs::current_path();
    fs::create_directory(dir.path() / "sub");
    fs::current_path(dir.path() / "sub");
    const std::string up = FullPath("..\\x.txt");
    fs::current_path(previous);
    EXPECT_EQ(up, PathOf("x.txt"));
}

// A mapped extract rewritten in place, or given a later write time, tells so; untouched, not.
TEST_F(FileSystemTest, ContentTellsWhetherItsFileChangedOnWindows) {
    const std::string path = PathOf("extract.txt");
    const std::string bytes(3 * 4096 + 100, 'a');
    Write(path, bytes);
    const FileContent content = files.ReadFile(path);
    ASSERT_EQ(content.View(), bytes);
    EXPECT_FALSE(content.Changed());
    {
        std::fstream inPlace(FsPath(path), std::ios::in | std::ios::out | std::ios::binary);
        inPlace.seekp(10);
        inPlace << "changed";
    }
    const fs::file_time_type later = fs::last_write_time(FsPath(path)) + std::chrono::seconds(10);
    fs::last_write_time(FsPath(path), later);
    EXPECT_TRUE(content.Changed());
}

// A symbolic link at the final name is neither written through nor replaced.
TEST_F(FileSystemTest, LinkAtTheFinalNameIsRefusedOnWindows) {
    const std::string elsewhere = PathOf("theirs.txt");
    Write(elsewhere, "theirs");
    const std::string link = PathOf("2019DM_X.txt");
    if (!CreateSymbolicLinkW(FsPath(link).c_str(), FsPath(elsewhere).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    const DWORD attributes = GetFileAttributesW(FsPath(link).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        GTEST_SKIP() << "the system does not show the link as a reparse point";
    }
    EXPECT_EQ(FailureOf([&] { files.ReplaceFile(link, "SSNs"); }),
              "Cannot create file \"" + link +
                  "\". Is a symbolic link, which is neither written through nor replaced");
    EXPECT_EQ(Read(elsewhere), "theirs");
}
#endif

// The pending file: nothing under the final name until it is committed, nothing at all
// once it is dropped, and the content in place after Commit.
TEST_F(FileSystemTest, PendingFileIsSeenOnlyOnceCommitted) {
    const std::string path = PathOf("2019DM_X.txt");
    Write(PathOf("X.txt"), "extract");
    {
        const std::unique_ptr<IPendingFile> dropped = files.BeginFile(path, PathOf("X.txt"));
        ASSERT_NE(dropped, nullptr);
        EXPECT_TRUE(dropped->Write("half"));
        EXPECT_FALSE(files.IsExistingFile(path));
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"X.txt"});
    const std::unique_ptr<IPendingFile> pending = files.BeginFile(path, PathOf("X.txt"));
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->Write("one,"));
    EXPECT_TRUE(pending->Write("two\r\n"));
    pending->Commit();
    EXPECT_EQ(Read(path), "one,two\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"2019DM_X.txt", "X.txt"}));
}

// A mapped read gives every byte, and an empty file none.
TEST_F(FileSystemTest, ReadFileGivesEveryByteMappedOrNot) {
    const std::string bytes = "FORM W-2\r\n" + std::string(1 << 20, 'x') + "\0\xFF"s;
    Write(PathOf("big.txt"), bytes);
    Write(PathOf("empty.txt"), "");
    EXPECT_EQ(files.ReadFile(PathOf("big.txt")).View(), bytes);
    EXPECT_EQ(files.ReadFile(PathOf("empty.txt")).View(), "");
}

#ifdef __linux__
// A large file's mapping goes, whole, once its last content goes: at once, or behind the
// caller (a slice at a time, on a thread of its own) once a copy asked for that.
TEST_F(FileSystemTest, LargeFileIsUnmappedOnceItsContentGoes) {
    const std::string path = FullPath(PathOf("large.txt"));
    constexpr std::size_t kSize = (std::size_t{100} << 20) + 12345;  // not whole slices
    Write(path, "FORM W-2\r\n");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kSize)), 0);  // the rest reads as zeros
    const std::string listed = fs::canonical(path).string();  // as the mappings name it
    {
        const FileContent content = files.ReadFile(path);
        ASSERT_EQ(content.View().size(), kSize);
        EXPECT_EQ(content.View().substr(0, 10), "FORM W-2\r\n");
        EXPECT_EQ(content.View().back(), '\0');
        EXPECT_TRUE(ql::testing::MapsFile("self", listed));
    }
    EXPECT_FALSE(ql::testing::MapsFile("self", listed)) << "unmapped at once";

    FileContent content = files.ReadFile(path);
    FileContent copy = content;
    content.ReleaseBytesBehind();
    EXPECT_TRUE(content.View().empty());
    EXPECT_FALSE(content.Changed());
    EXPECT_EQ(copy.View().back(), '\0') << "the copy still reads";
    copy = FileContent();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ql::testing::MapsFile("self", listed) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(ql::testing::MapsFile("self", listed)) << "unmapped behind";
}
#endif

#ifndef _WIN32
// Absolute against the current folder; ".." undoes only a part of the current folder, and
// after a part of the name is kept, as a link there would make it mean something else.
TEST_F(FileSystemTest, AbsoluteFileNameResolvesNoLink) {
    fs::create_directories(dir.path() / "sub");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path() / "sub");
    const std::string sub = NameOf(dir.path() / "sub");
    const std::string top = NameOf(dir.path());
    const std::pair<std::string, std::string> cases[] = {
        {"e.txt", sub + "/e.txt"},
        {"./e.txt", sub + "/e.txt"},
        {"../e.txt", top + "/e.txt"},
        {"../sub//./e.txt", top + "/sub/e.txt"},
        {"link/../e.txt", sub + "/link/../e.txt"},
        {"/x/./y//z.txt", "/x/y/z.txt"},
        {"/x/link/../z.txt", "/x/link/../z.txt"},
        {"/../z.txt", "/z.txt"},
        {"", ""},
    };
    std::vector<std::string> got;
    for (const auto& [given, expected] : cases) got.push_back(AbsoluteFileName(given));
    fs::current_path(previous);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i], cases[i].second) << cases[i].first;
    }
}
#endif

TEST_F(FileSystemTest, FullPathIsAbsoluteAndCleaned) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const std::string full = FullPath("a.txt");
    const std::string cleaned = FullPath("sub/./x/../../a.txt");
    fs::current_path(previous);
    EXPECT_EQ(full, PathOf("a.txt"));
    EXPECT_EQ(cleaned, PathOf("a.txt"));
#ifndef _WIN32
    EXPECT_EQ(FullPath("/x/./y/../z.txt"), "/x/z.txt");
#endif
}

// A scratch file gives back what was written and leaves no name in the folder for
// temporary files, while it is open and after.
TEST_F(FileSystemTest, ScratchFileHoldsItsBytesAndLeavesNothingBehind) {
    const fs::path temporary = dir.path() / "tmp";
    fs::create_directory(temporary);
#ifdef _WIN32
    const std::string previous = NameOf(fs::temp_directory_path());
    SetEnvironmentVariableW(L"TMP", temporary.wstring().c_str());
#else
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    setenv("TMPDIR", temporary.c_str(), 1);
#endif
    std::unique_ptr<IScratchFile> scratch = files.NewScratchFile();
    ASSERT_TRUE(scratch);
    std::string bytes(3 << 20, 'x');
    bytes[12345] = '\0';
    ASSERT_TRUE(scratch->Write(bytes.substr(0, 1000)));
    ASSERT_TRUE(scratch->Write(bytes.substr(1000)));
    {
        const FileContent content = scratch->Finish();
        scratch.reset();
        EXPECT_TRUE(content.View() == bytes);
#ifndef _WIN32
        EXPECT_TRUE(fs::is_empty(temporary));
#endif
    }
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(files.NewScratchFile()->Finish().View(), "");
#ifdef _WIN32
    SetEnvironmentVariableW(L"TMP", Widen(previous).c_str());
#else
    if (previous) setenv("TMPDIR", kept.c_str(), 1); else unsetenv("TMPDIR");
#endif
}

}  // namespace
}  // namespace ql
