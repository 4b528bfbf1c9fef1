// The template viewer's Save when the file cannot be written: the failure display shows
// the message, the viewer stays open, and no file that was there is lost or changed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "FakeDialogs.h"
#include "platform/FileSystem.h"
#include "ui/uQLDataMergeTemplate.h"

namespace ql::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kEarlier = "an earlier template\r\n";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every entry below a folder with a file's bytes or a mark for other kinds.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        entries[name] = entry.is_regular_file() ? ReadBytes(entry.path())
                        : entry.is_directory()  ? "<folder>"
                                                : "<other>";
    }
    return entries;
}

// Runs `action` with the permissions of an ordinary user: as that user when the tests
// run as root (the effective user only, so that root can come back).
bool AsOrdinaryUser(const std::function<void()>& action) {
    const bool root = geteuid() == 0;
    if (root && seteuid(kNobody) != 0) return false;
    action();
    if (root && seteuid(0) != 0) std::abort();
    return true;
}

// Runs `action` with writes limited to `bytes` per file; writes beyond fail with EFBIG.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& action) {
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    action();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

class MainWindow : public QWidget {
public:
    MainWindow() { resize(678, 419); }
};

class TemplateSaveFaults : public ::testing::Test {
protected:
    QTemporaryDir dir;
    fs::path folder;
    FakeDialogs dialogs;
    FileSystem files;
    MainWindow mainWindow;
    TfmTemplate viewer{mainWindow, dialogs, files};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = QFile::encodeName(dir.path()).toStdString();
        viewer.SetTemplateLines(
            {"FORM W-2", "KEY 0031", "{BEGIN DATA}", std::string(8192, 'X'), "{END DATA}"});
        viewer.show();
    }
    void TearDown() override { chmod(folder.c_str(), 0700); }

    // Saves to `target` and expects exactly one failure box with `message`.
    void ExpectSaveFails(const std::string& target, const std::string& message,
                         const std::function<void(const std::function<void()>&)>& under) {
        const auto before = Snapshot(folder);
        dialogs.SetNextSaveFile(target);
        under([this] { viewer.bSave->click(); });
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, "Quillory Data Merge Module ");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(dialogs.messages[0].text, message);
        EXPECT_TRUE(viewer.isVisible());
        EXPECT_EQ(Snapshot(folder), before);
    }
};

TEST_F(TemplateSaveFaults, NameTakenByAFolder) {
    const fs::path target = folder / "FORM W-2 TEMPLATE.txt";
    fs::create_directory(target);
    std::ofstream(target / "inside.txt") << "kept";
    ExpectSaveFails(target.string(),
                    "Cannot create file \"" + target.string() + "\". Is a directory.",
                    [](const std::function<void()>& save) { save(); });
}

TEST_F(TemplateSaveFaults, NameTakenByAPipe) {
    const fs::path target = folder / "FORM W-2 TEMPLATE.txt";
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    ExpectSaveFails(target.string(),
                    "Cannot create file \"" + target.string() + "\". Not a regular file.",
                    [](const std::function<void()>& save) { save(); });
}

TEST_F(TemplateSaveFaults, ReadOnlyFolderKeepsTheEarlierFile) {
    const fs::path target = folder / "FORM W-2 TEMPLATE.txt";
    std::ofstream(target, std::ios::binary) << kEarlier;
    chmod(target.c_str(), 0644);
    chmod(folder.c_str(), 0555);
    bool switched = true;
    ExpectSaveFails(target.string(),
                    "Cannot create file \"" + target.string() + "\". Permission denied.",
                    [&switched](const std::function<void()>& save) {
                        switched = AsOrdinaryUser(save);
                        if (!switched) save();
                    });
    if (!switched) GTEST_SKIP() << "cannot act as an ordinary user";
    EXPECT_EQ(ReadBytes(target), kEarlier);
}

// The write fails part way (the file-size limit stands in for a full disk): the earlier
// file is kept whole instead of being left cut off.
TEST_F(TemplateSaveFaults, WriteThatFailsPartWayKeepsTheEarlierFile) {
    const fs::path target = folder / "FORM W-2 TEMPLATE.txt";
    std::ofstream(target, std::ios::binary) << kEarlier;
    ExpectSaveFails(target.string(), "Stream write error.",
                    [](const std::function<void()>& save) { WithFileSizeLimit(4096, save); });
    EXPECT_EQ(ReadBytes(target), kEarlier);
}

}  // namespace
}  // namespace ql::testing
