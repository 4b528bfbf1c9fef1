/*
 * Exercises the verify action of the main form end to end: choosing an extract, checking it,
 * answering the summary, saving the import file and showing the import instructions, both from the
 * window and from the command line. The fixture wires a form to scripted fake dialogs, the file
 * system, a TextDirectoryStore and a template viewer, and writes extracts into a temporary folder.
 * Tests script the next open-file name and yes/no answer, click bVerify or call ShowAtStartUp,
 * then check the recorded messages, beeps and cursor, the import file beside the extract, and what
 * the form shows afterwards. Shared helpers hold the expected error box, instructions box and
 * saved import file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include "Example1098E.h"
#include "FakeDialogs.h"
#include "FieldListView.h"
#include "extract/ImportFile.h"
#include "platform/FileSystem.h"
#include "platform/SystemSettings.h"
#include "platform/TextDirectoryStore.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeTemplate.h"
#include "values/FieldTypes.h"

namespace ql::testing {
namespace {

// Field rows expected to be checked after the example 1098-E extract is verified; row 14 is also
// expected to be the current row.
const std::vector<int> kChecked1098E = {0, 11, 14};

// Every line, the last one included, is followed by CR LF.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Two records of three values each sit between the data markers; secondAmount is the third value
// of record 2, so a bad amount here is reported as Record # 2, Field # 3.
std::string Extract1098E(const std::string& secondAmount = "7.25") {
    return Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT", "123-45-6789",
                  "12.50", "SECOND RECIPIENT", "12-3456789", secondAmount, "{END DATA}"});
}

class VerificationTest : public ::testing::Test {
protected:
    // Gives the form a viewer to fill, so bDisplay can show the verified template.
    VerificationTest() { form.SetTemplateViewer(&viewer); }

    // Writes an extract into the temporary folder and returns its full name.
    std::string WriteExtract(const std::string& content, const char* name = "EXTRACT.txt") {
        // WriteOnly truncates an existing file; an open failure fails the test but the name is
        // still returned.
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        // Returned with native separators and in the local file-name encoding, the form the form's
        // own code and messages use.
        return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
    }
    static std::string ImportFileOf(const std::string& extract) {
        return ImportTargetFor(extract).fullName;
    }
    static bool Exists(const std::string& path) {
        return QFileInfo::exists(QFile::decodeName(path.c_str()));
    }
    static std::string Read(const std::string& path) {
        QFile file(QFile::decodeName(path.c_str()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    // Collects the indices of marked rows in ascending order, so it can be compared directly with
    // kChecked1098E.
    std::vector<int> CheckedItems() const {
        std::vector<int> checked;
        for (int i = 0; i < FieldRowCount(form); ++i) {
            if (IsFieldMarked(form, i)) {
                checked.push_back(i);
            }
        }
        return checked;
    }
    void ExpectShows1098EWithItsSelection() const {
        EXPECT_EQ(form.coForm->currentText().toStdString(), "1098-E");
        // Checks both text and index, so the combo must actually select the 1098-E entry rather
        // than only show its text.
        EXPECT_EQ(form.coForm->currentIndex(), form.coForm->findText(QStringLiteral("1098-E")));
        EXPECT_EQ(CheckedItems(), kChecked1098E);
        EXPECT_EQ(form.lvDestination->currentIndex(), FieldRow(form, 14));
        EXPECT_TRUE(form.bDisplay->isEnabled());
        // The status line must describe the type of field 14, the current row.
        EXPECT_EQ(form.TypeStatus->text().toStdString(),
                  FieldTypeDescription(form.Run().FieldList().FieldItemTypeCode(14)));
    }
    void ExpectErrorBox(const RecordedMessage& box) const {
        EXPECT_EQ(box.title, "Quillory Data Merge Module ");
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_EQ(box.icon, MessageIcon::Error);
    }
    void ExpectInstructions(const RecordedMessage& box, const std::string& extract) const {
        EXPECT_EQ(box.title, "Data Extract Import Instructions");
        // The instructions are rebuilt from the import target and form name, and the box must have
        // no parent window.
        EXPECT_EQ(box.text, BuildImportInstructions(ImportTargetFor(extract), "1098-E"));
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_EQ(box.icon, MessageIcon::None);
        EXPECT_FALSE(box.hadParent);
    }
    void ExpectSavedImportFile(const std::string& extract) {
        ASSERT_TRUE(Exists(ImportFileOf(extract)));
        // Names come out quoted and the dashed numbers without dashes: 123-45-6789 becomes
        // SSN,123456789 and 12-3456789 becomes EIN,123456789, each amount a few columns further
        // on.
        EXPECT_EQ(Read(ImportFileOf(extract)),
                  "\"FIRST RECIPIENT\",,,,,,,,,,SSN,123456789,,,12.50,,,,\r\n"
                  "\"SECOND RECIPIENT\",,,,,,,,,,EIN,123456789,,,7.25,,,,\r\n");
        EXPECT_EQ(form.Run().Output().Count(), 2u);
        // After a save, the import file's folder is stored as the text directory.
        EXPECT_EQ(ReadTextDirectory(), ImportTargetFor(extract).folder);
    }

    QTemporaryDir folder;
    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
    TForm1 form{dialogs, files, store};
    TfmTemplate viewer{form, dialogs, files};
};

TEST_F(VerificationTest, YesToTheSummarySavesAndShowsTheInstructions) {
    const std::string extract = WriteExtract(Extract1098E());
    dialogs.SetNextOpenFile(extract);
    dialogs.SetNextAnswer(MessageAnswer::Yes);
    form.bVerify->click();

    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].filters,
              (std::vector<std::string>{"Text files (*.txt)", "All files (*)"}));
    EXPECT_EQ(dialogs.openRequests[0].defaultSuffix, "txt");
    // One beep accompanies a successful verification.
    EXPECT_EQ(dialogs.beeps, 1);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    const RecordedMessage& summary = dialogs.messages[0];
    EXPECT_EQ(summary.title, "Successful Verification");
    EXPECT_EQ(summary.text, BuildSummaryText(extract, "1098-E", 2));
    // 9 is the length of "EXTRACT: ", so the summary must begin with that label and the full
    // extract name.
    EXPECT_EQ(summary.text.substr(0, 9 + extract.size()), "EXTRACT: " + extract);
    EXPECT_EQ(summary.buttons, MessageButtons::YesNo);
    EXPECT_EQ(summary.icon, MessageIcon::Question);
    ExpectInstructions(dialogs.messages[1], extract);
    ExpectSavedImportFile(extract);
    ExpectShows1098EWithItsSelection();
    // No busy cursor may outlast the run.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(VerificationTest, NoToTheSummarySavesNothingAndKeepsTheFormShown) {
    const std::string extract = WriteExtract(Extract1098E());
    dialogs.SetNextOpenFile(extract);
    dialogs.SetNextAnswer(MessageAnswer::No);
    form.bVerify->click();
    // Each run reads the settings and the current year afresh.
    EXPECT_EQ(form.Run().Context().settings, SystemRegionalSettings());
    EXPECT_EQ(form.Run().Context().currentYear, CurrentYear());

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Successful Verification");
    // Answering No leaves no import file beside the extract.
    EXPECT_FALSE(Exists(ImportFileOf(extract)));
    ExpectShows1098EWithItsSelection();
}

TEST_F(VerificationTest, CancellingTheOpenDialogChangesNothing) {
    dialogs.SetNextOpenFile(std::nullopt);
    form.bVerify->click();
    EXPECT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.beeps, 0);
    // -1 means no form is selected, and the field list stays empty.
    EXPECT_EQ(form.coForm->currentIndex(), -1);
    EXPECT_EQ(form.Run().FieldList().FieldItemCount(), 0);
}

TEST_F(VerificationTest, VerifyingAnotherFormReplacesFormAndCheckMarks) {
    // W-2 with marks on rows 1 and 5 is set beforehand to show that verification replaces both.
    form.coForm->setCurrentIndex(form.coForm->findText(QStringLiteral("W-2")));
    SetFieldMark(form, 1, true);
    SetFieldMark(form, 5, true);

    dialogs.SetNextOpenFile(WriteExtract(Extract1098E()));
    dialogs.SetNextAnswer(MessageAnswer::No);
    form.bVerify->click();
    ExpectShows1098EWithItsSelection();

    // The template of the verified extract can be displayed at once.
    form.bDisplay->click();
    // The first two template lines are the extract's form and key lines.
    ASSERT_GE(viewer.TemplateLines().size(), 2u);
    EXPECT_EQ(viewer.TemplateLines()[0], "FORM 1098-E");
    EXPECT_EQ(viewer.TemplateLines()[1], kKey1098E);
}

TEST_F(VerificationTest, AValueErrorReachesTheFailureDisplayAndNothingIsSaved) {
    // "12.3.4" is not a valid amount and stands at record 2, field 3 of the extract.
    const std::string extract = WriteExtract(Extract1098E("12.3.4"));
    dialogs.SetNextOpenFile(extract);
    form.bVerify->click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    const RecordedMessage& box = dialogs.messages[0];
    ExpectErrorBox(box);
    EXPECT_EQ(box.text.rfind("EXTRACT = " + extract + "\r\n\r\nRecord # 2, Field # 3\r\n", 0), 0u)
        << box.text;
    // The last 8 characters are the bad value in quotes: 6 characters plus 2 quote marks.
    EXPECT_EQ(box.text.substr(box.text.size() - 8), "\"12.3.4\"");
    // A failed verification does not beep.
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_FALSE(Exists(ImportFileOf(extract)));
    EXPECT_EQ(CheckedItems(), kChecked1098E);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(VerificationTest, AnExtractThatCannotBeReadIsReportedWithAPeriod) {
    // An empty extract is written only to get a name in the folder; the added ".gone" names a file
    // that does not exist.
    const std::string missing = WriteExtract("") + ".gone";
    dialogs.SetNextOpenFile(missing);
    form.bVerify->click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    ExpectErrorBox(dialogs.messages[0]);
    EXPECT_EQ(dialogs.messages[0].text.rfind("Cannot open file \"" + missing + "\". ", 0), 0u)
        << dialogs.messages[0].text;
    EXPECT_EQ(dialogs.messages[0].text.back(), '.');
}

TEST_F(VerificationTest, ARejectedFormSegmentLeavesTheWindowAsItWas) {
    form.coForm->setCurrentIndex(form.coForm->findText(QStringLiteral("W-2")));
    SetFieldMark(form, 2, true);
    // The form segment names W-9, which is rejected, so the W-2 selection and the mark on row 2
    // must survive.
    dialogs.SetNextOpenFile(WriteExtract(Lines({"FORM W-9", "KEY 001", "{BEGIN DATA}"})));
    form.bVerify->click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    ExpectErrorBox(dialogs.messages[0]);
    EXPECT_EQ(form.coForm->currentText().toStdString(), "W-2");
    EXPECT_EQ(CheckedItems(), std::vector<int>{2});
}

// The pending import file lives only until the summary is answered: No or a failure
// leaves the folder as it was, Yes leaves exactly the import file beside the extract.
TEST_F(VerificationTest, NoTemporaryFileOutlivesTheRun) {
    const auto names = [this] {
        // Hidden files are listed too, and the names are sorted, so any leftover temporary file
        // would change the string.
        QStringList entries = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        entries.sort();
        return entries.join(QLatin1Char(' ')).toStdString();
    };
    const std::string extract = WriteExtract(Extract1098E());
    dialogs.SetNextOpenFile(extract);
    dialogs.SetNextAnswer(MessageAnswer::No);
    form.bVerify->click();
    EXPECT_EQ(names(), "EXTRACT.txt");

    // A second extract with a bad amount in record 2, field 3 makes this run fail.
    dialogs.SetNextOpenFile(WriteExtract(Extract1098E("7.2.5"), "BAD.txt"));
    form.bVerify->click();
    EXPECT_EQ(names(), "BAD.txt EXTRACT.txt");

    dialogs.SetNextOpenFile(extract);
    dialogs.SetNextAnswer(MessageAnswer::Yes);
    form.bVerify->click();
    // Only the Yes run adds a file: the import file beside the extract.
    EXPECT_EQ(names(), "2019DM_EXTRACT.txt BAD.txt EXTRACT.txt");
}

// ---- command-line mode

TEST_F(VerificationTest, CommandLineSuccessSavesWithoutQuestionsAndEnds) {
    const std::string extract = WriteExtract(Extract1098E());
    // Spaces, a tab and CR LF around the name must be trimmed, and the second argument is ignored.
    form.SetCommandLineArguments({" \t" + extract + " \r\n", "ignored"});
    // False means the run finished without opening the window.
    EXPECT_FALSE(form.ShowAtStartUp());

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Run().ExtractFile(), extract);
    EXPECT_EQ(dialogs.beeps, 0);
    // Command-line mode asks for no file and does not beep.
    EXPECT_TRUE(dialogs.openRequests.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    ExpectInstructions(dialogs.messages[0], extract);
    ExpectSavedImportFile(extract);
}

#ifndef _WIN32
// A relative name on the command line is made absolute before anything else, links not
// resolved: the import file's folder and TextDirectory are absolute.
TEST_F(VerificationTest, CommandLineRelativeNameIsMadeAbsolute) {
    const std::string extract = WriteExtract(Extract1098E());
    const std::filesystem::path full(extract);
    const std::string name = full.filename().string();
    const std::string folderName = full.parent_path().filename().string();
    // The working directory is moved to the extract's folder so relative names resolve there, and
    // put back at the end.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(full.parent_path());
    // Read back from the system, so the expected names use the same spelling as the form's own
    // lookup.
    const std::string here = std::filesystem::current_path().string();
    // A bare name, a ./ name and a name through the parent folder must all give the same absolute
    // path.
    for (const std::string& given : {name, "./" + name, "../" + folderName + "/" + name}) {
        SCOPED_TRACE(given);
        // A fresh form for each spelling keeps one run's state out of the next.
        TForm1 fresh{dialogs, files, store};
        fresh.SetCommandLineArguments({given});
        EXPECT_FALSE(fresh.ShowAtStartUp());
        EXPECT_EQ(fresh.Run().ExtractFile(), here + "/" + name);
        // The stored text directory ends with a separator.
        EXPECT_EQ(ReadTextDirectory(), here + "/");
    }
    std::filesystem::current_path(previous);
}
#endif

TEST_F(VerificationTest, CommandLineFailureShowsOneErrorAndOpensTheWindow) {
    const std::string extract = WriteExtract(Extract1098E("12.3.4"));
    form.SetCommandLineArguments({extract});
    // True means the failure opened the window.
    EXPECT_TRUE(form.ShowAtStartUp());

    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    ExpectErrorBox(dialogs.messages[0]);
    // The error box is shown without a parent window.
    EXPECT_FALSE(dialogs.messages[0].hadParent);
    EXPECT_EQ(dialogs.messages[0].text.rfind("EXTRACT = " + extract, 0), 0u);
    EXPECT_FALSE(Exists(ImportFileOf(extract)));
    EXPECT_EQ(CheckedItems(), kChecked1098E);
}

// The parameter chooses whether a folder (true) or nothing (false) exists under the given name.
class MissingExtractTest : public VerificationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingExtractTest, WarnsWithTheUsageThenOpensTheWindow) {
    const bool folderGiven = GetParam();
    const std::string extract =
        folderGiven ? WriteExtract("") + ".dir" : WriteExtract("") + ".missing";
    if (folderGiven) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(extract.c_str())));
    }
    // The leading spaces are trimmed: the warning repeats the name without them.
    form.SetCommandLineArguments({"  " + extract});
    EXPECT_TRUE(form.ShowAtStartUp());

    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const RecordedMessage& box = dialogs.messages[0];
    EXPECT_EQ(box.title, "Quillory Data Merge Module [ 2019 ]");
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    const std::string program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // The usage line names the running program by its file name only.
    EXPECT_EQ(box.text, "Failed to open data extract:\r\n\r\n" + extract +
                            "\r\n\r\nUsage: " + program +
                            " \"File specification\"\r\n\r\n\"File specification\" = fully "
                            "qualified file name of your data extract!");
}

// Runs the test once with a folder and once with a missing file.
INSTANTIATE_TEST_SUITE_P(FileOrFolder, MissingExtractTest, ::testing::Bool());

// An empty argument list and a whitespace-only argument both mean window mode with no message.
TEST_F(VerificationTest, NoOrBlankArgumentMeansWindowMode) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{" \t "}}) {
        form.SetCommandLineArguments(arguments);
        EXPECT_TRUE(form.ShowAtStartUp());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(form.Run().ExtractFile(), "");
        // Hiding the form makes the next iteration's visibility check meaningful.
        form.hide();
    }
}

}  // namespace
}  // namespace ql::testing
