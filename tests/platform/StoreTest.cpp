#include "platform/TextDirectoryStore.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#endif

#include <fstream>
#include <random>
#include <sstream>

#include "extract/Failure.h"

namespace ql {
namespace {

#ifndef _WIN32

// Elsewhere the store is an INI file in the user's configuration folder.

// Each test works in a fresh temporary folder that takes the configuration folder's place,
// so that the user's value is never touched.
class Store : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const std::string root = QFile::encodeName(dir.path()).toStdString();
    TextDirectoryStore store{root};

    std::string IniPath() const { return (dir.path() + QStringLiteral("/QUILLORY/Import.ini")).toStdString(); }
    std::string IniText() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string FailureOf(const std::string& folder) {
        try {
            store.SetTextDirectory(folder);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "no failure";
    }
};

TEST_F(Store, WritesTheFolderUnderQL2019) {
    store.SetTextDirectory("/data/in/");
    EXPECT_EQ(ReadTextDirectory(root), "/data/in/");
    const std::string text = IniText();
    EXPECT_NE(text.find("[QL2019]"), std::string::npos) << text;
    EXPECT_NE(text.find("TextDirectory=/data/in/"), std::string::npos) << text;
}

TEST_F(Store, OverwritesAndKeepsOtherKeys) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("QUILLORY")));
    std::ofstream(IniPath()) << "[Other]\nkey=1\n\n[QL2019]\nSomething=x\nTextDirectory=/old/\n";
    store.SetTextDirectory("/new/");
    store.SetTextDirectory("/newer/");
    EXPECT_EQ(ReadTextDirectory(root), "/newer/");
    const std::string text = IniText();
    EXPECT_NE(text.find("key=1"), std::string::npos) << text;
    EXPECT_NE(text.find("Something=x"), std::string::npos) << text;
}

TEST_F(Store, EmptyFolderForABareFileName) {
    store.SetTextDirectory("/x/");
    store.SetTextDirectory("");
    EXPECT_EQ(ReadTextDirectory(root), "");
    EXPECT_NE(IniText().find("TextDirectory="), std::string::npos);
}

TEST_F(Store, FolderWithBlanksAndAccents) {
    store.SetTextDirectory("/home/Jos\xC3\xA9/My Data/");
    EXPECT_EQ(ReadTextDirectory(root), "/home/Jos\xC3\xA9/My Data/");
}

TEST_F(Store, FolderNameTheStoreCannotCarryIsRefusedNotChanged) {
    store.SetTextDirectory("/old/");
    EXPECT_EQ(FailureOf("/tmp/d\xE9j\xE0/"), "Failed to set data for 'TextDirectory'");
    EXPECT_EQ(ReadTextDirectory(root), "/old/");
}

TEST_F(Store, KeyFolderThatCannotBeCreated) {
    std::ofstream((dir.path() + QStringLiteral("/QUILLORY")).toStdString()) << "a file, not a folder";
    EXPECT_EQ(FailureOf("/x/"), "Failed to create key Import\\QL2019");
}

TEST_F(Store, ValueThatCannotBeWritten) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("QUILLORY/Import.ini")));
    EXPECT_EQ(FailureOf("/x/"), "Failed to set data for 'TextDirectory'");
}

// Without a stand-in the store follows the environment: $XDG_CONFIG_HOME, else
// ~/.config. Both are pointed at the test's folder.
class UsersStore : public Store {
protected:
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray previousHome = qgetenv("HOME");
    TextDirectoryStore usersStore;

    void TearDown() override {
        qputenv("HOME", previousHome);
        if (hadConfig) {
            qputenv("XDG_CONFIG_HOME", previousConfig);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
};

TEST_F(UsersStore, XdgConfigHomeFolder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    usersStore.SetTextDirectory("/via/xdg/");
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/QUILLORY/Import.ini")));
    EXPECT_EQ(ReadTextDirectory(), "/via/xdg/");
    EXPECT_EQ(ReadTextDirectory(root), "/via/xdg/");
}

TEST_F(UsersStore, HomeConfigurationFolderWithoutXdgConfigHome) {
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    usersStore.SetTextDirectory("/via/home/");
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/.config/QUILLORY/Import.ini")));
    EXPECT_EQ(ReadTextDirectory(), "/via/home/");
}

// With neither XDG_CONFIG_HOME nor HOME the store is nowhere: a clear failure, and
// nothing written to /.config.
TEST_F(UsersStore, NoConfigurationFolderIsAClearFailure) {
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    try {
        usersStore.SetTextDirectory("/x/");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Failed to create key Import\\QL2019");
        EXPECT_EQ(failure.Detail(),
                  "Neither XDG_CONFIG_HOME nor HOME names the user's configuration folder");
    }
    EXPECT_EQ(ReadTextDirectory(), "");
}

// A HOME that does not exist is not made: the store fails and names it.
TEST_F(UsersStore, MissingHomeFolderIsNotCreated) {
    qunsetenv("XDG_CONFIG_HOME");
    const QString home = dir.path() + QStringLiteral("/nonexistent");
    qputenv("HOME", QFile::encodeName(home));
    try {
        usersStore.SetTextDirectory("/x/");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Failed to create key Import\\QL2019");
        EXPECT_EQ(failure.Detail(), "\"" + home.toStdString() + "\": No such folder");
    }
    EXPECT_FALSE(QFileInfo::exists(home));
}

// A store file that cannot be parsed is replaced in one step by a valid one holding the
// value; its bytes are kept as Import.ini.bad and the save succeeds.
TEST_F(Store, UnparsableStoreFileIsReplacedAndKeptAsBad) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("QUILLORY")));
    const std::string garbage = "[QL2019\nTextDirectory=/old/\n\x01\xFF garbage";
    std::ofstream(IniPath(), std::ios::binary) << garbage;
    store.SetTextDirectory("/new/");
    EXPECT_EQ(ReadTextDirectory(root), "/new/");
    std::ifstream kept(IniPath() + ".bad", std::ios::binary);
    std::stringstream keptBytes;
    keptBytes << kept.rdbuf();
    EXPECT_EQ(keptBytes.str(), garbage);
    EXPECT_NE(IniText().find("TextDirectory=/new/"), std::string::npos) << IniText();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(IniPath() + ".new")));
}

#else

// On Windows the store is the registry. Each test works under a key of its own under
// HKEY_CURRENT_USER that takes the hive's place, so that the user's value is never touched.
class Store : public ::testing::Test {
protected:
    const std::string root = "Software\\QL2019DM tests\\" + std::to_string(std::random_device{}());
    TextDirectoryStore store{root};

    std::string FailureOf(const std::string& folder) {
        try {
            store.SetTextDirectory(folder);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "no failure";
    }
};

TEST_F(Store, WritesTheFolderUnderQuilloryImportQL2019) {
    store.SetTextDirectory("C:\\Data\\In\\");
    EXPECT_EQ(ReadTextDirectory(root), "C:\\Data\\In\\");
}

// Values as they are: the empty folder of a bare file name, a leading "@" (no indirect
// string), blanks, and folders named in other scripts (Greek, Japanese, an emoji).
TEST_F(Store, StoresEveryFolderExactlyAndOverwrites) {
    const std::string folders[] = {
        "", "@C:\\x\\", "C:\\My Data\\Jos\xC3\xA9\\",
        "D:\\\xCE\xA6\xCE\xAC\xCE\xBA\xCE\xB5\xCE\xBB\xCE\xBF\xCF\x82\\",
        "E:\\\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x93\x81\\",
        "\\\\server\\share\\",
    };
    for (const std::string& folder : folders) {
        store.SetTextDirectory(folder);
        EXPECT_EQ(ReadTextDirectory(root), folder);
    }
}

TEST_F(Store, NeverTouchesTheRealValueWhenAStandInIsGiven) {
    const std::string before = ReadTextDirectory();
    store.SetTextDirectory("C:\\stand-in\\");
    EXPECT_EQ(ReadTextDirectory(), before);
}

#endif

}  // namespace
}  // namespace ql
