// The exit status that a program starting the module with an extract's name receives.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "FakeDialogs.h"
#include "app/InformationOptions.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "ui/uQLDataMerge.h"

namespace ql::testing {
namespace {

// One way to start the program: name gives the test its name, extract the file's content,
// namesFile whether the path is passed, windowOpens whether ShowAtStartUp should return true,
// status the exit status expected.
struct StartCase {
    const char* name;
    std::optional<std::string> extract;  // content of the file named; none: no such file
    bool namesFile;                      // whether the command line names a file at all
    bool windowOpens;
    int status;
};

// NoArgument opens the window with status saved; Saved verifies and saves a W-2 at start and opens
// no window; Rejected opens the window on a W-9 with status not saved; NoSuchFile names a path
// never written.
const StartCase kStartCases[] = {
    {"NoArgument", std::nullopt, false, true, kExitSaved},
    {"Saved", std::string("FORM W-2\r\nKEY 063" + std::string(63, '0').replace(0, 1, "1") +
                          "\r\n{BEGIN DATA}\r\nMaria\r\n{END DATA}\r\n"),
     true, false, kExitSaved},
    {"Rejected", std::string("FORM W-9\r\n"), true, true, kExitNotSaved},
    {"NoSuchFile", std::nullopt, true, true, kExitNoSuchExtract},
};

class ExitStatusTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(ExitStatusTest, TellsHowTheCommandLineRunEnded) {
    const StartCase& start = GetParam();
    QTemporaryDir folder;
    const std::string extract = QFile::encodeName(folder.filePath(QStringLiteral("W2.txt"))).toStdString();
    // Without content no file is written, which is what makes NoSuchFile's path absent.
    if (start.extract) {
        QFile file(QString::fromLocal8Bit(extract.c_str()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(start.extract->data(), static_cast<qint64>(start.extract->size()));
    }
    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
    TForm1 form(dialogs, files, store);
    if (start.namesFile) form.SetCommandLineArguments({extract});
    EXPECT_EQ(form.ShowAtStartUp(), start.windowOpens);
    EXPECT_EQ(form.ExitStatus(), start.status);
    // The import file 2019DM_W2.txt exists only when a file was named and the status is saved,
    // which is the Saved case alone.
    const bool saved = start.namesFile && start.status == kExitSaved;
    EXPECT_EQ(QFile::exists(folder.filePath(QStringLiteral("2019DM_W2.txt"))), saved);
    // A later verification from the window does not change what the command line asked.
    form.bVerify->click();
    EXPECT_EQ(form.ExitStatus(), start.status);
    form.close();
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Starts, ExitStatusTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& test) { return std::string(test.param.name); });

// --help and --version answer alone, exactly so spelled; anything else names an extract.
TEST(InformationOptionsTest, AnswerOnlyTheTwoExactWords) {
    struct Case {
        std::vector<const char*> args;
        std::optional<int> status;
        const char* output;
    };
    // Only a lone --help or --version returns status 0 and prints; a short form, other case, an
    // extra argument, a path spelling or no argument returns no status.
    const Case cases[] = {
        {{"QL2019DM", "--version"}, 0, "QL2019DM " QL_VERSION "\n"},
        {{"QL2019DM", "--help"}, 0, "Usage: QL2019DM [\"File specification\"]\n"},
        {{"QL2019DM", "-h"}, std::nullopt, ""},
        {{"QL2019DM", "--HELP"}, std::nullopt, ""},
        {{"QL2019DM", "--help", "x"}, std::nullopt, ""},
        {{"QL2019DM", "./--help"}, std::nullopt, ""},
        {{"QL2019DM"}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
        std::ostringstream out;
        const std::string label = c.args.size() > 1 ? c.args[1] : "(none)";
        EXPECT_EQ(AnswerInformationOption(static_cast<int>(argv.size()), argv.data(), out),
                  c.status)
            << label;
        // rfind with position 0 tests that the output starts with the expected text; an empty
        // expectation always passes, so the next check demands empty output when no status is
        // returned.
        EXPECT_EQ(out.str().rfind(c.output, 0), 0u) << label << ": " << out.str();
        if (!c.status) {
            EXPECT_EQ(out.str(), "") << label;
        }
    }
    std::ostringstream help;
    WriteProgramHelp(help, "QL2019DM");
    // The help text must give the meaning of exit statuses 0, 1 and 2.
    for (const char* line : {"  0  the import file was saved", "  1  the verification failed",
                             "  2  the named extract does not exist"}) {
        EXPECT_NE(help.str().find(line), std::string::npos) << line;
    }
}

// Where Qt would find no display the program refuses to start the window.
TEST(InformationOptionsTest, DisplayAvailableFromTheEnvironment) {
    struct Case {
        DisplayEnvironment environment;
        bool available;
    };
    // Fields are the platform name, DISPLAY and WAYLAND_DISPLAY: either display variable suffices,
    // forcing xcb or wayland without one fails, and offscreen or minimal needs none.
    const Case cases[] = {
        {{"", ":0", ""}, true},
        {{"", "", "wayland-0"}, true},
        {{"", "", ""}, false},
        {{"xcb", "", ""}, false},
        {{"wayland", "", ""}, false},
        {{"offscreen", "", ""}, true},
        {{"minimal", "", ""}, true},
    };
    for (const Case& c : cases) {
#if defined(_WIN32) || defined(__APPLE__)
        // On Windows and macOS a display counts as available whatever the variables hold.
        EXPECT_TRUE(DisplayAvailable(c.environment));
#else
        EXPECT_EQ(DisplayAvailable(c.environment), c.available)
            << "platform '" << c.environment.platform << "', DISPLAY '"
            << c.environment.x11Display << "', WAYLAND_DISPLAY '"
            << c.environment.waylandDisplay << "'";
#endif
    }
}

}  // namespace
}  // namespace ql::testing
