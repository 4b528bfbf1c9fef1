/*
 * Gives each console-tool test a fresh QTemporaryDir and, while the test runs, points
 * XDG_CONFIG_HOME at a config subfolder of it, putting the earlier value back afterwards. The
 * helpers build paths inside the folder and write, read or test files there in binary mode.
 */
#pragma once
// A temporary folder for the files of a console-tool test, which is also the user's
// configuration folder while the test runs.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>

namespace ql::testing {

class ToolFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Captured when the fixture is built, before SetUp replaces the variable.
    QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Only the path is set; the config subfolder itself is not created here.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previousConfig); }

    // The trailing slash lets PathOf append a file name directly.
    std::string Folder() const { return dir.path().toStdString() + "/"; }
    std::string PathOf(const std::string& name) const { return Folder() + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    bool Exists(const std::string& name) const {
        return QFile::exists(QString::fromStdString(PathOf(name)));
    }
};

}  // namespace ql::testing
