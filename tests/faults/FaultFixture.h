#pragma once
// A fresh folder tree per test for the console tool run as a program:
//   work/    extracts and import files
//   config/  the user's configuration folder (XDG_CONFIG_HOME)
//   output/  the tool's stdout and stderr
// Every folder can be entered by any user, so that a test can run the tool as an
// ordinary user; only `work` and `config` decide what that user may write.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Example1098E.h"
#include "ToolProcess.h"

namespace ql::faults {

namespace fs = std::filesystem;

// The 1098-E extract of two recipients and the import file it gives.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
using ql::testing::kKey1098E;
inline const std::string kExample1098E =
    CrLfLines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT", "123-45-6789",
               "$1,234.50", "SECOND RECIPIENT", "12-3456789", "", "{END DATA}"});
inline const std::string kExampleImport =
    "\"FIRST RECIPIENT\",,,,,,,,,,SSN,123456789,,,1234.50,,,,\r\n"
    "\"SECOND RECIPIENT\",,,,,,,,,,EIN,123456789,,,0,,,,\r\n";

// What a folder holds: every entry's path below it, with a file's bytes, a link's
// target or a mark for other kinds.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot TakeSnapshot(const fs::path& folder) {
    Snapshot entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.lexically_relative(folder).string();
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::is_symlink(status)) {
            entries[name] = "<link to " + fs::read_symlink(path, error).string() + ">";
        } else if (fs::is_regular_file(status)) {
            entries[name] = ReadBytes(path.string());
        } else if (fs::is_directory(status)) {
            entries[name] = "<folder>";
        } else {
            entries[name] = "<other>";
        }
    }
    return entries;
}

class FaultFixture : public ::testing::Test {
protected:
    fs::path root;
    fs::path work;
    fs::path config;
    fs::path output;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ql-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        work = root / "work";
        config = root / "config";
        output = root / "output";
        for (const fs::path& folder : {work, config, output}) fs::create_directory(folder);
        for (const fs::path& folder : {root, work, config, output}) chmod(folder.c_str(), 0755);
        chmod(output.c_str(), 0777);
    }

    void TearDown() override {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (fs::is_directory(fs::symlink_status(it->path(), error))) {
                chmod(it->path().c_str(), 0755);
            }
        }
        chmod(root.c_str(), 0755);
        fs::remove_all(root, error);
    }

    static bool IsRoot() { return geteuid() == 0; }

    // The user to run as so that permissions apply: an ordinary user when the tests run
    // as root, otherwise the tests' own user.
    static std::optional<uid_t> OrdinaryUser() {
        if (IsRoot()) return kNobody;
        return std::nullopt;
    }

    std::string Write(const fs::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string WriteExtract(const std::string& name, const std::string& bytes) const {
        return Write(work / name, bytes);
    }

    ToolRun Tool(std::vector<std::string> args) const {
        ToolRun run;
        run.args = std::move(args);
        run.environment = {{"XDG_CONFIG_HOME", config.string()}, {"LC_ALL", "C.UTF-8"}};
        run.outputFolder = output.string();
        return run;
    }
    ToolRun Verify(const std::string& extract) const { return Tool({"verify", extract}); }

    fs::path IniFile() const { return config / "QUILLORY" / "Import.ini"; }
};

// The console's form of a failure message: LF line ends, a "." after a last character
// above ".", one line end after it.
inline std::string ConsoleMessage(const std::string& message) {
    std::string text;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        text += message[i];
    }
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text + "\n";
}

// A rejection by one of the acceptance rules, as the console shows it.
inline std::string RuleMessage(const std::string& reason, const std::string& extract) {
    return ConsoleMessage(reason + "\r\n\r\nEXTRACT = " + extract);
}

}  // namespace ql::faults
