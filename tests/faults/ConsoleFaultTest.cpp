// The console tool against a failing system: the import file cannot be created, its
// write fails part way, the store cannot be written, the extract cannot be read. Each
// gives its message and exit status 1, and no file that was there before is lost.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "FaultFixture.h"

namespace ql::faults {
namespace {

const std::string kEarlierImport = "an earlier import file\r\n";

// An extract of `records` recipients whose import file is about 40 bytes a record.
std::string ManyRecords(int records) {
    std::vector<std::string> lines = {"FORM 1098-E", kKey1098E, "{BEGIN DATA}"};
    for (int i = 0; i < records; ++i) {
        lines.insert(lines.end(), {"RECIPIENT " + std::to_string(i), "123456789", "1.00"});
    }
    lines.push_back("{END DATA}");
    return CrLfLines(lines);
}

class ConsoleFaults : public FaultFixture {
protected:
    std::string extract;
    std::string importFile;

    void SetUp() override {
        FaultFixture::SetUp();
        extract = WriteExtract("E.txt", kExample1098E);
        importFile = (work / "2019DM_E.txt").string();
    }

    // The run failed with `message`, printed nothing else and left `before` as it was.
    void ExpectRefusedAndUnchanged(const ToolResult& result, const std::string& message,
                                   const Snapshot& before) const {
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(TakeSnapshot(work), before);
        EXPECT_FALSE(fs::exists(IniFile()));
    }
};

// --- the import file cannot be created ------------------------------------------------------

TEST_F(ConsoleFaults, ImportNameTakenByAFolder) {
    fs::create_directory(importFile);
    Write(fs::path(importFile) / "kept.txt", "inside");
    const Snapshot before = TakeSnapshot(work);
    ExpectRefusedAndUnchanged(RunTool(Verify(extract)),
                              "Cannot create file \"" + importFile + "\". Is a directory.\n",
                              before);
}

TEST_F(ConsoleFaults, ImportNameTakenByALinkToAFolder) {
    fs::create_directory(work / "elsewhere");
    fs::create_directory_symlink("elsewhere", importFile);
    const Snapshot before = TakeSnapshot(work);
    ExpectRefusedAndUnchanged(RunTool(Verify(extract)),
                              "Cannot create file \"" + importFile + "\". Is a directory.\n",
                              before);
}

TEST_F(ConsoleFaults, ImportNameTakenByAPipe) {
    ASSERT_EQ(mkfifo(importFile.c_str(), 0644), 0);
    const Snapshot before = TakeSnapshot(work);
    ExpectRefusedAndUnchanged(RunTool(Verify(extract)),
                              "Cannot create file \"" + importFile + "\". Not a regular file.\n",
                              before);
}

TEST_F(ConsoleFaults, ReadOnlyFolderKeepsTheEarlierImportFile) {
    Write(importFile, kEarlierImport);
    chmod(work.c_str(), 0555);
    const Snapshot before = TakeSnapshot(work);
    ToolRun run = Verify(extract);
    run.user = OrdinaryUser();
    const ToolResult result = RunTool(run);
    if (result.exitCode == kNotPossibleHere) GTEST_SKIP() << "cannot switch to an ordinary user";
    ExpectRefusedAndUnchanged(
        result, "Cannot create file \"" + importFile + "\". Permission denied.\n", before);
    EXPECT_EQ(ReadBytes(importFile), kEarlierImport);
}

TEST_F(ConsoleFaults, ReadOnlyEarlierImportFileIsKept) {
    chmod(work.c_str(), 0777);
    Write(importFile, kEarlierImport);
    chmod(importFile.c_str(), 0444);
    const Snapshot before = TakeSnapshot(work);
    ToolRun run = Verify(extract);
    run.user = OrdinaryUser();
    const ToolResult result = RunTool(run);
    if (result.exitCode == kNotPossibleHere) GTEST_SKIP() << "cannot switch to an ordinary user";
    ExpectRefusedAndUnchanged(
        result, "Cannot create file \"" + importFile + "\". Permission denied.\n", before);
}

TEST_F(ConsoleFaults, TemplateIntoAReadOnlyFolderOrOverAFolder) {
    const std::string intoFolder = (work / "T.txt").string();
    fs::create_directory(work / "taken");
    const std::string overFolder = (work / "taken").string();
    chmod(work.c_str(), 0555);
    const Snapshot before = TakeSnapshot(work);
    struct Case {
        std::string target;
        std::optional<uid_t> user;
        std::string reason;
    };
    const Case cases[] = {
        {intoFolder, OrdinaryUser(), "Permission denied"},
        {overFolder, std::nullopt, "Is a directory"},
    };
    for (const Case& c : cases) {
        ToolRun run = Tool({"template", "W-2", "--all", "-o", c.target});
        run.user = c.user;
        const ToolResult result = RunTool(run);
        if (result.exitCode == kNotPossibleHere) continue;
        EXPECT_EQ(result.exitCode, 1) << c.target;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Cannot create file \"" + c.target + "\". " + c.reason + ".\n");
    }
    EXPECT_EQ(TakeSnapshot(work), before);
}

// --- a write that fails part way -----------------------------------------------------------

// The file-size limit makes the write fail with EFBIG after 4 KiB, as a full disk would.
TEST_F(ConsoleFaults, FileSizeLimitKeepsTheEarlierImportFileByteForByte) {
    const std::string big = WriteExtract("BIG.txt", ManyRecords(500));
    const std::string bigImport = (work / "2019DM_BIG.txt").string();
    Write(bigImport, kEarlierImport);
    const Snapshot before = TakeSnapshot(work);
    ToolRun run = Verify(big);
    run.fileSizeLimit = 4096;
    ExpectRefusedAndUnchanged(RunTool(run),
                              "Stream write error.\n\"" + bigImport + "\": File too large\n",
                              before);
    EXPECT_EQ(ReadBytes(bigImport), kEarlierImport);

    // Without the limit the same extract saves.
    const ToolResult result = RunTool(Verify(big));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_GT(ReadBytes(bigImport).size(), 4096u);
}

// The import file is written while the records are converted: a limit reached long
// before the end still leaves the earlier file as it was and nothing else behind.
TEST_F(ConsoleFaults, FileSizeLimitReachedWhileConvertingKeepsTheEarlierImportFile) {
    const std::string big = WriteExtract("BIG.txt", ManyRecords(300000));
    const std::string bigImport = (work / "2019DM_BIG.txt").string();
    Write(bigImport, kEarlierImport);
    const Snapshot before = TakeSnapshot(work);
    ToolRun run = Verify(big);
    run.fileSizeLimit = 1 << 20;
    ExpectRefusedAndUnchanged(RunTool(run),
                              "Stream write error.\n\"" + bigImport + "\": File too large\n",
                              before);
}

// --no-save writes nothing, not even for a while: under a file size limit that only its
// summary on standard output fits, it succeeds and leaves the folder as it was.
TEST_F(ConsoleFaults, VerifyWithoutSavingWritesNothing) {
    WriteExtract("BIG.txt", ManyRecords(300000));
    const Snapshot before = TakeSnapshot(work);
    ToolRun run = Tool({"verify", "--no-save", (work / "BIG.txt").string()});
    run.fileSizeLimit = 4096;
    const ToolResult result = RunTool(run);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(result.out.empty());
    EXPECT_EQ(TakeSnapshot(work), before);
}

// A summary that cannot be written to standard output (a file that may not grow) is a
// failure, said on stderr.
TEST_F(ConsoleFaults, SummaryThatCannotBeWrittenIsAFailure) {
    ToolRun run = Tool({"verify", "--no-save", extract});
    run.fileSizeLimit = 1;
    const ToolResult result = RunTool(run);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_LE(result.out.size(), 1u);
}

// A small disk of its own (a 64 KiB tmpfs in a private mount namespace) that fills up
// while the import file is written.
TEST_F(ConsoleFaults, FullDiskKeepsTheEarlierImportFileByteForByte) {
    if (std::system("unshare --mount --propagation private true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    const fs::path disk = root / "disk";
    const fs::path after = root / "after";
    fs::create_directory(disk);
    fs::create_directory(after);
    // About 40 KiB of extract whose import file of about 60 KiB cannot fit beside it.
    const std::string staged = Write(root / "BIG.txt", ManyRecords(1200));
    Write(root / "2019DM_BIG.txt", kEarlierImport);
    const std::string extractOnDisk = (disk / "BIG.txt").string();

    ToolRun run = Verify(extractOnDisk);
    run.setupInPrivateMounts = "mount -t tmpfs -o size=64k ql-full " + ShellQuoted(disk) +
                               " && cp " + ShellQuoted(staged) + " " +
                               ShellQuoted((root / "2019DM_BIG.txt").string()) + " " +
                               ShellQuoted(disk);
    run.teardownInPrivateMounts = "cp -a " + ShellQuoted(disk.string() + "/.") + " " +
                                  ShellQuoted(after) + " >/dev/null 2>&1";
    const ToolResult result = RunTool(run);
    if (result.exitCode == kNotPossibleHere) GTEST_SKIP() << "mounting a tmpfs is refused here";

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The specified message, then which file and why on a line of its own.
    EXPECT_EQ(result.err, "Stream write error.\n\"" + (disk / "2019DM_BIG.txt").string() +
                              "\": No space left on device\n");
    const Snapshot expected = {{"BIG.txt", ReadBytes(staged)}, {"2019DM_BIG.txt", kEarlierImport}};
    EXPECT_EQ(TakeSnapshot(after), expected);
    EXPECT_FALSE(fs::exists(IniFile()));
}

// --- the store cannot be written ----------------------------------------------------------

struct StoreCase {
    const char* what;
    std::function<void(const fs::path& config)> prepare;
    bool asOrdinaryUser;
    std::optional<rlim_t> fileSizeLimit;
    const char* message;
};

// A configuration file of about 100 KiB that other programs wrote.
std::string LargeIni() {
    std::string text = "[Other]\n";
    for (int i = 0; i < 1000; ++i)
        text += "key" + std::to_string(i) + "=" + std::string(100, 'v') + "\n";
    return text;
}

const StoreCase kStoreCases[] = {
    {"configuration folder is a file",
     [](const fs::path& config) {
         fs::remove(config);
         std::ofstream(config) << "a file";
     },
     false, std::nullopt, "Failed to create key Import\\QL2019.\n"},
    {"configuration folder is read-only",
     [](const fs::path& config) { chmod(config.c_str(), 0555); }, true, std::nullopt,
     "Failed to create key Import\\QL2019.\n"},
    {"Import.ini is a folder",
     [](const fs::path& config) { fs::create_directories(config / "QUILLORY" / "Import.ini"); },
     false, std::nullopt, "Failed to set data for 'TextDirectory'\n"},
    {"Import.ini is read-only",
     [](const fs::path& config) {
         fs::create_directories(config / "QUILLORY");
         chmod((config / "QUILLORY").c_str(), 0777);
         std::ofstream(config / "QUILLORY" / "Import.ini") << "[Other]\nkey=1\n";
         chmod((config / "QUILLORY" / "Import.ini").c_str(), 0444);
     },
     true, std::nullopt, "Failed to set data for 'TextDirectory'\n"},
    {"Import.ini cannot be rewritten in full",
     [](const fs::path& config) {
         fs::create_directories(config / "QUILLORY");
         std::ofstream(config / "QUILLORY" / "Import.ini") << LargeIni();
     },
     false, rlim_t{64 * 1024}, "Failed to set data for 'TextDirectory'\n"},
};

// The import file has been written; the store reports its failure; no instructions are
// shown; a configuration file that was there is kept byte for byte.
TEST_F(ConsoleFaults, StoreThatCannotBeWritten) {
    chmod(work.c_str(), 0777);
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.what);
        fs::remove(importFile);
        c.prepare(config);
        const Snapshot configBefore = TakeSnapshot(config);
        ToolRun run = Verify(extract);
        if (c.asOrdinaryUser) run.user = OrdinaryUser();
        run.fileSizeLimit = c.fileSizeLimit;
        const ToolResult result = RunTool(run);
        if (result.exitCode == kNotPossibleHere) continue;

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        // The specified message, then which file on a line of its own.
        const std::size_t lineEnd = result.err.find('\n');
        EXPECT_EQ(result.err.substr(0, lineEnd + 1), c.message);
        EXPECT_EQ(result.err.find("\"" + config.string() + "/", lineEnd), lineEnd + 1)
            << result.err;
        EXPECT_EQ(ReadBytes(importFile), kExampleImport);
        EXPECT_EQ(TakeSnapshot(config), configBefore);

        // Leave a usable configuration folder for the next case.
        fs::permissions(config, fs::perms::all, fs::perm_options::add);
        fs::remove_all(config);
        fs::create_directory(config);
        chmod(config.c_str(), 0755);
    }
}

// --- a name too long for the file system --------------------------------------------------

// An extract name of 254 bytes gives an import file name of 261, which no file system
// here holds: the run fails at once with that, before converting (the value error in the
// second record is never reached), and leaves nothing behind.
TEST_F(ConsoleFaults, ImportNameTooLongFailsBeforeTheConversion) {
    const std::string name = std::string(250, 'x') + ".txt";
    std::string bytes = kExample1098E;
    bytes.replace(bytes.find("12-3456789"), 10, "not a TIN");
    const std::string longExtract = WriteExtract(name, bytes);
    const Snapshot before = TakeSnapshot(work);
    ExpectRefusedAndUnchanged(RunTool(Verify(longExtract)),
                              "Cannot create file \"" + (work / ("2019DM_" + name)).string() +
                                  "\". File name too long.\n",
                              before);
}

// --- relative extract names -------------------------------------------------------------------

// However the extract is named from its own folder or another, the folder handed to
// Quillory is absolute: its importer, started elsewhere, must find the file.
TEST_F(ConsoleFaults, RelativeExtractNamesHandOnAnAbsoluteFolder) {
    fs::create_directory(work / "sub");
    struct Case {
        std::string given;
        fs::path from;
    };
    const Case cases[] = {
        {"E.txt", work}, {"./E.txt", work}, {"../work/E.txt", work}, {"../E.txt", work / "sub"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        fs::remove(IniFile());
        ToolRun run = Verify(c.given);
        run.workingFolder = c.from.string();
        const ToolResult result = RunTool(run);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("FOLDER:  " + work.string() + "/\n"), std::string::npos)
            << result.out;
        EXPECT_NE(ReadBytes(IniFile().string()).find("TextDirectory=" + work.string() + "/\n"),
                  std::string::npos);
        EXPECT_EQ(ReadBytes(importFile), kExampleImport);
    }
}

// --- links planted at an output's name -------------------------------------------------------

// In a shared folder (mode 1777) a link at the import file's or the report's name, pointing
// to a file anyone may read, is refused rather than followed or replaced: the file it
// points to stays empty, the link stays. The tool runs as an ordinary user; the link is
// planted by another user (when the tests run as root) or is the user's own.
TEST_F(ConsoleFaults, LinkAtAnOutputsNameIsRefused) {
    chmod(work.c_str(), 01777);
    const std::string loot = Write(work / "loot.txt", "");
    chmod(loot.c_str(), 0666);
    const std::string report = (work / "report.txt").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string linkName;
    };
    const Case cases[] = {
        {"verify", {"verify", extract}, importFile},
        {"check -o", {"check", "-o", report, extract}, report},
    };
    const std::optional<uid_t> victim = OrdinaryUser();
    for (const Case& c : cases) {
        for (const bool ownLink : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ownLink ? ", the user's own link" : ", planted"));
            fs::remove(c.linkName);
            fs::create_symlink("loot.txt", c.linkName);
            if (ownLink && victim) ASSERT_EQ(lchown(c.linkName.c_str(), *victim, *victim), 0);
            const Snapshot before = TakeSnapshot(work);
            ToolRun run = Tool(c.args);
            run.user = victim;
            const ToolResult result = RunTool(run);
            if (result.exitCode == kNotPossibleHere) GTEST_SKIP() << "cannot switch users";
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, "Cannot create file \"" + c.linkName +
                                      "\". Is a symbolic link, which is neither written "
                                      "through nor replaced.\n");
            EXPECT_EQ(TakeSnapshot(work), before);
            EXPECT_EQ(ReadBytes(loot), "");
            EXPECT_FALSE(fs::exists(IniFile()));
        }
    }
}

// --- an output that is the input -------------------------------------------------------------

// However the report's name is spelled (as given, with "./" or "..", relative, or a hard
// link of the extract), a report that would replace the extract is refused before the run.
TEST_F(ConsoleFaults, ReportThatIsTheExtractIsRefused) {
    const fs::path hardLink = work / "same.txt";
    fs::create_hard_link(extract, hardLink);
    const fs::path dotted = work / "." / "sub" / ".." / "E.txt";
    fs::create_directory(work / "sub");
    const std::string spellings[] = {
        extract, dotted.string(), fs::relative(extract).string(), hardLink.string()};
    const Snapshot before = TakeSnapshot(work);
    for (const std::string& output : spellings) {
        SCOPED_TRACE(output);
        const ToolResult result = RunTool(Tool({"check", "-o", output, extract}));
        const std::string full = fs::absolute(output).lexically_normal().string();
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "The report file \"" + full +
                                  "\" is the extract itself; the report was not written.\n");
        EXPECT_EQ(TakeSnapshot(work), before);
    }
}

// --- the extract cannot be read ------------------------------------------------------------

TEST_F(ConsoleFaults, ExtractThatCannotBeRead) {
    const std::string missing = (work / "MISSING.txt").string();
    const std::string folder = (work / "FOLDER.txt").string();
    const std::string pipe = (work / "PIPE.txt").string();
    const std::string empty = WriteExtract("EMPTY.txt", "");
    const std::string dangling = (work / "DANGLING.txt").string();
    const std::string loop = (work / "LOOP.txt").string();
    const std::string locked = WriteExtract("LOCKED.txt", kExample1098E);
    fs::create_directory(folder);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink("MISSING.txt", dangling);
    fs::create_symlink("LOOP.txt", loop);
    chmod(locked.c_str(), 0);
    const Snapshot before = TakeSnapshot(work);

    struct Case {
        std::string extract;
        std::string message;
        bool asOrdinaryUser = false;
    };
    const auto cannotOpen = [](const std::string& path, const std::string& reason) {
        return "Cannot open file \"" + path + "\". " + reason + ".\n";
    };
    const Case cases[] = {
        {missing, cannotOpen(missing, "No such file or directory")},
        {folder, cannotOpen(folder, "Is a directory")},
        {pipe, cannotOpen(pipe, "Not a regular file")},
        {dangling, cannotOpen(dangling, "No such file or directory")},
        {loop, cannotOpen(loop, "Too many levels of symbolic links")},
        {"/dev/null", cannotOpen("/dev/null", "Not a regular file")},
        {empty, RuleMessage("FORM segment not found.", empty)},
        {locked, cannotOpen(locked, "Permission denied"), true},
    };
    for (const Case& c : cases) {
        ToolRun run = Verify(c.extract);
        if (c.asOrdinaryUser) run.user = OrdinaryUser();
        const ToolResult result = RunTool(run);
        if (result.exitCode == kNotPossibleHere) continue;
        ExpectRefusedAndUnchanged(result, c.message, before);
    }
}

}  // namespace
}  // namespace ql::faults
