// The Column Mapping window, offscreen: matching, changing a column, mapping files, and
// Check, Save as Extract and Verify and Save on the sheet as mapped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include "FakeDialogs.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "sheets/SheetRun.h"
#include "ui/ReportProblemsModel.h"
#include "ui/uColumnMapping.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeReport.h"

namespace ql::testing {
namespace {

// W-2 columns by their captions, one by an alias-free odd name, one unknown; record 2's
// wages are wrong.
const std::string kSheet =
    "First name,Last name,Social security number,Wages,Federal withheld,Notes\r\n"
    "Ann,Lee,123-45-6789,1000.00,100.00,new\r\n"
    "Ben,Kim,234-56-7890,12.3.4,200.00,\r\n"
    "Cid,Roe,345-67-8901,3000.00,300.00,left\r\n";

// StoreInFolder keeps every folder handed to SetTextDirectory, in call order, so a test can count
// how often a run remembered a folder; the Verify and Save tests expect one entry after one save.
class StoreInFolder : public ITextDirectoryStore {
public:
    std::vector<std::string> folders;
    void SetTextDirectory(const std::string& folder) override { folders.push_back(folder); }
};

// The members are declared so that folder, dialogs, files and store are built before form, which
// is constructed with references to the last three; destruction runs in reverse, so the window
// goes before what it refers to.
class ColumnMappingTest : public ::testing::Test {
protected:
    // PathOf joins a name to a temporary folder and turns it with QFile::encodeName into the 8-bit
    // path string that the program's std::string interfaces take; it creates nothing on disk.
    std::string PathOf(const QTemporaryDir& in, const char* name) const {
        return QFile::encodeName(in.filePath(QString::fromLatin1(name))).toStdString();
    }
    // Write creates or truncates the file and writes the bytes as given, so the CRLF line ends of
    // kSheet reach the disk unchanged; the QFile closes when the function returns, before the
    // caller opens the path, and a failed open is reported but the path is still returned.
    std::string Write(const char* name, const std::string& content) {
        QFile file(QString::fromLocal8Bit(PathOf(folder, name).c_str()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return PathOf(folder, name);
    }
    // Read returns the whole file, or the marker "(missing)" when it cannot be opened, so an
    // absent output fails a comparison instead of reading as an empty file.
    static std::string Read(const std::string& path) {
        QFile file(QFile::decodeName(path.c_str()));
        if (!file.open(QIODevice::ReadOnly)) return "(missing)";
        return file.readAll().toStdString();
    }
    // OpenSheet queues the sheet as the open dialog's next answer, clicks Open a Spreadsheet, and
    // expects no message box and a mapping window, whose reference is returned for the test to
    // work on.
    TfmColumnMapping& OpenSheet(const std::string& sheet) {
        dialogs.SetNextOpenFile(sheet);
        form.bOpenSheet->click();
        // The message text is streamed only when a message exists, because messages[0] on an empty
        // vector would be out of range.
        EXPECT_TRUE(dialogs.messages.empty()) << (dialogs.messages.empty() ? "" : dialogs.messages[0].text);
        EXPECT_NE(form.MappingWindow(), nullptr);
        return *form.MappingWindow();
    }
    // Row is the sheet column (0 for A, 5 for F) and column is one of the table's kLetterColumn,
    // kHeaderColumn, kValuesColumn or kFoundByColumn positions.
    static std::string Cell(const TfmColumnMapping& mapping, int row, int column) {
        return mapping.tvColumns->item(row, column)->text().toStdString();
    }
    static std::string Field(const TfmColumnMapping& mapping, int row) {
        return mapping.FieldBox(row)->currentText().toStdString();
    }

    QTemporaryDir folder;
    FakeDialogs dialogs;
    FileSystem files;
    StoreInFolder store;
    TForm1 form{dialogs, files, store};
};

// The caption splits over two lines with the mnemonic on Spreadsheet, and the geometry is pinned;
// the Check button sits 6 pixels below it (257 + 39 + 6 = 302) and the focus chain runs from Check
// to this button.
TEST_F(ColumnMappingTest, TheButtonTakesItsPlaceInTheLeftColumn) {
    EXPECT_EQ(form.bOpenSheet->text().toStdString(), "Open a\n&Spreadsheet...");
    EXPECT_EQ(form.bOpenSheet->geometry(), QRect(8, 257, 102, 39));
    // Whole: both lines fit the button.
    const QFontMetrics metrics(form.bOpenSheet->font());
    // The longer caption line must be narrower than the button less 8 pixels, and two text lines
    // must fit its 39-pixel height.
    EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("Spreadsheet...")), form.bOpenSheet->width() - 8);
    EXPECT_LE(2 * metrics.height(), form.bOpenSheet->height());
    EXPECT_EQ(form.bCheck->geometry(), QRect(8, 302, 102, 25));
    EXPECT_EQ(form.bCheck->nextInFocusChain(), form.bOpenSheet);
}

// Headers match captions; the form is the one they match best; every column is shown
// with its letter, header, first values, field and how it was found.
TEST_F(ColumnMappingTest, MatchesHeadersAndShowsEveryColumn) {
    TfmColumnMapping& mapping = OpenSheet(Write("pay.csv", kSheet));
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    // The first filter of the open dialog lists every sheet extension the window accepts.
    EXPECT_EQ(dialogs.openRequests[0].filters.front(), "Spreadsheets (*.csv *.tsv *.tab *.txt *.xlsx)");
    // Nothing was chosen in the main window's selector, so the form is the one the headers match
    // best, W-2.
    EXPECT_EQ(mapping.coForm->currentText().toStdString(), "W-2");
    EXPECT_EQ(mapping.seHeaderRow->value(), 1);
    // One table row per sheet column: six, for A through F.
    ASSERT_EQ(mapping.tvColumns->rowCount(), 6);
    EXPECT_EQ(Cell(mapping, 0, TfmColumnMapping::kLetterColumn), "A");
    EXPECT_EQ(Cell(mapping, 5, TfmColumnMapping::kLetterColumn), "F");
    EXPECT_EQ(Cell(mapping, 3, TfmColumnMapping::kHeaderColumn), "Wages");
    // The values column joins the cells under the header with " | "; kSheet has three data rows,
    // so three names.
    EXPECT_EQ(Cell(mapping, 0, TfmColumnMapping::kValuesColumn), "Ann | Ben | Cid");
    EXPECT_EQ(Field(mapping, 3), "Wages");
    // Wages is matched by its caption; Notes matches nothing, so its box shows "(not used)" and
    // its found-by cell "none".
    EXPECT_EQ(Cell(mapping, 3, TfmColumnMapping::kFoundByColumn), "caption");
    EXPECT_EQ(Field(mapping, 5), "(not used)");
    EXPECT_EQ(Cell(mapping, 5, TfmColumnMapping::kFoundByColumn), "none");
    // Five of the six columns are mapped, and the sheet's four rows less the header row leave 3
    // rows in the counts text.
    EXPECT_EQ(mapping.MappedCount(), 5u);
    EXPECT_EQ(mapping.lCounts->text().toStdString(),
              "5 of 6 columns mapped to fields of W-2; 3 rows below the header row");
}

// The selector's form wins over the best match.
TEST_F(ColumnMappingTest, TheSelectorsFormIsTaken) {
    // W-2C is chosen in the main window before the sheet is opened, and it is kept even though the
    // headers fit W-2 best.
    form.coForm->setCurrentIndex(form.coForm->findText(QStringLiteral("W-2C")));
    TfmColumnMapping& mapping = OpenSheet(Write("pay.csv", kSheet));
    EXPECT_EQ(mapping.coForm->currentText().toStdString(), "W-2C");
}

// A column changed by hand is marked so, the counts follow, and the runs use it.
TEST_F(ColumnMappingTest, ChangingAColumnChangesTheCountsAndTheRun) {
    TfmColumnMapping& mapping = OpenSheet(Write("pay.csv", kSheet));
    // Index 0 of a field box is "(not used)"; changing the box marks the row "chosen" and the
    // mapped count falls from 5 to 4.
    mapping.FieldBox(4)->setCurrentIndex(0);  // Federal withheld: not used
    EXPECT_EQ(Cell(mapping, 4, TfmColumnMapping::kFoundByColumn), "chosen");
    EXPECT_EQ(mapping.MappedCount(), 4u);
    EXPECT_NE(mapping.lCounts->text().toStdString().find("4 of 6 columns"), std::string::npos);
    // Notes into Suffix (index 4: item 5 after "(not used)").
    mapping.FieldBox(5)->setCurrentIndex(5);
    EXPECT_EQ(Field(mapping, 5), "Suffix");
    // Options carries the form and the mapping as now shown; MapColumns applied to a header row
    // with kSheet's six captions must give a mapping whose KeyBits begin with the fixed
    // 21-character pattern, so the runs use the hand-made choices.
    const SheetOptions options = mapping.Options();
    ASSERT_TRUE(options.map.has_value());
    const SheetMapping mapped = MapColumns(SheetRow{1, {{CellKind::Text, "First name"}, {CellKind::Text, "Last name"},
                                                        {CellKind::Text, "Social security number"}, {CellKind::Text, "Wages"},
                                                        {CellKind::Text, "Federal withheld"}, {CellKind::Text, "Notes"}}},
                                           options.form, &*options.map);
    EXPECT_EQ(mapped.KeyBits().substr(0, 21), "010110000000000000110");
    // Two columns for one field are refused at once: the runs wait.
    mapping.FieldBox(1)->setCurrentIndex(1 + 1);  // Last name -> First name
    // Once two columns name one field, Verify is disabled and the counts label gives the conflict
    // instead of the counts.
    EXPECT_FALSE(mapping.bVerify->isEnabled());
    EXPECT_NE(mapping.lCounts->text().toStdString().find("Two columns are mapped to one field"), std::string::npos);
}

// The save dialog proposes the sheet's base name with " MAPPING.json"; the written file is parsed
// back and must name the form and hold the Notes-to-Suffix pair.
TEST_F(ColumnMappingTest, SavesAndLoadsMappingFiles) {
    const std::string sheet = Write("pay.csv", kSheet);
    TfmColumnMapping& mapping = OpenSheet(sheet);
    mapping.FieldBox(5)->setCurrentIndex(5);  // Notes -> Suffix
    const std::string saved = PathOf(folder, "pay MAPPING.json");
    dialogs.SetNextSaveFile(saved);
    mapping.bSaveMapping->click();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, "pay MAPPING.json");
    const MappingFile written = ParseMappingFile(Read(saved), saved);
    EXPECT_EQ(written.form, "W-2");
    bool notesToSuffix = false;
    // columns holds header-caption pairs; OR-ing each comparison passes if any pair matches, in
    // whatever order they were written.
    for (const auto& [header, caption] : written.columns) notesToSuffix |= header == "Notes" && caption == "Suffix";
    EXPECT_TRUE(notesToSuffix) << Read(saved);

    // Loaded into a fresh window: the columns come from the file.
    TfmColumnMapping& again = OpenSheet(sheet);
    // The second open shows the matched fields again, so Notes is back to "(not used)" before the
    // file is loaded.
    EXPECT_EQ(Field(again, 5), "(not used)");
    dialogs.SetNextOpenFile(saved);
    // Loading the saved file takes Notes to Suffix again, marks it found by "map", and shows no
    // message box.
    again.bLoadMapping->click();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(Field(again, 5), "Suffix");
    EXPECT_EQ(Cell(again, 5, TfmColumnMapping::kFoundByColumn), "map");
}

// Check: the report of the sheet, each problem at its row and column, sorted by row.
TEST_F(ColumnMappingTest, CheckShowsRowsAndColumns) {
    TfmColumnMapping& mapping = OpenSheet(Write("pay.csv", kSheet));
    // Check opens the report window for the sheet; the report carries the sheet details and
    // exactly one error, Ben's wages "12.3.4".
    mapping.bCheck->click();
    TfmReport* report = form.ReportWindow();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->Report().sheet.has_value());
    ASSERT_EQ(report->Report().errorCount, 1u);
    const QHeaderView* header = report->tvProblems->horizontalHeader();
    // In the problems table the row column is visible, moved to visual position 1 and used for
    // sorting, while logical section 1 is hidden.
    EXPECT_FALSE(header->isSectionHidden(ReportProblemsModel::kRowColumn));
    EXPECT_TRUE(header->isSectionHidden(1));  // the equivalent extract's line
    EXPECT_EQ(header->visualIndex(ReportProblemsModel::kRowColumn), 1);
    EXPECT_EQ(header->sortIndicatorSection(), ReportProblemsModel::kRowColumn);
    const QAbstractItemModel& shown = *report->tvProblems->model();
    int errorRow = -1;
    // The loop keeps the last row whose first cell reads "error"; with one error it is that
    // error's row.
    for (int row = 0; row < shown.rowCount(); ++row) {
        if (shown.index(row, 0).data().toString() == QStringLiteral("error")) errorRow = row;
    }
    ASSERT_GE(errorRow, 0);
    // Ben is on sheet row 3 (header on row 1, Ann on row 2), and Wages is the fourth column, D.
    EXPECT_EQ(shown.index(errorRow, ReportProblemsModel::kRowColumn).data().toInt(), 3);
    EXPECT_EQ(shown.index(errorRow, ReportProblemsModel::kColumnColumn).data().toString(), QStringLiteral("D"));
    // The second entry of the group list reports where that problem first occurs, by row and
    // column letter.
    EXPECT_NE(report->lwGroups->item(1)->text().toStdString().find("first at row 3, column D"), std::string::npos);
}

// Save as Extract proposes the sheet's base name with .txt; the file must equal what
// MakeSheetExtract builds from the same sheet and options, and begin with the FORM and KEY lines.
TEST_F(ColumnMappingTest, SaveAsExtractWritesTheEquivalentExtract) {
    const std::string sheet = Write("pay.csv", kSheet);
    TfmColumnMapping& mapping = OpenSheet(sheet);
    const std::string extract = PathOf(folder, "pay.txt");
    dialogs.SetNextSaveFile(extract);
    mapping.bSaveExtract->click();
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, "pay.txt");
    EXPECT_EQ(Read(extract), std::string(MakeSheetExtract(files, sheet, mapping.Options()).text.View()));
    EXPECT_EQ(Read(extract).rfind("FORM W-2\r\nKEY 063", 0), 0u);
}

// Verify and Save writes the import file that verifying the sheet writes, beside it.
TEST_F(ColumnMappingTest, VerifyAndSaveWritesWhatVerifyingTheSheetWrites) {
    // The six characters of "12.3.4" become "2000.00", so every record verifies.
    const std::string good = std::string(kSheet).replace(kSheet.find("12.3.4"), 6, "2000.00");
    const std::string sheet = Write("pay.csv", good);
    TfmColumnMapping& mapping = OpenSheet(sheet);
    // The queued Yes answers the save question; two messages follow: the summary, starting with
    // the sheet's path, the form and 3 records, and the notice that the file was saved.
    dialogs.SetNextAnswer(MessageAnswer::Yes);
    mapping.bVerify->click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].title, "Successful Verification");
    EXPECT_EQ(dialogs.messages[0].text.rfind("EXTRACT: " + sheet + "\r\n\r\nRETURNS: W-2\r\nRECORDS: 3", 0), 0u);
    EXPECT_NE(dialogs.messages[1].text.find("\"pay.csv\" has been saved"), std::string::npos)
        << dialogs.messages[1].text;
    // The import file goes into the sheet's folder as 2019DM_ before the sheet's base name with
    // .txt, and the store is given a folder exactly once.
    const std::string imported = Read(PathOf(folder, "2019DM_pay.txt"));
    ASSERT_NE(imported, "(missing)");
    EXPECT_EQ(store.folders.size(), 1u);

    // The core's verification of the same sheet, elsewhere.
    QTemporaryDir other;
    const std::string copy = PathOf(other, "pay.csv");
    ASSERT_TRUE(QFile::copy(QFile::decodeName(sheet.c_str()), QFile::decodeName(copy.c_str())));
    FileSystem system;
    SheetFiles sheetFiles(system);
    StoreInFolder otherStore;
    VerificationRun run(sheetFiles, otherStore);
    IVerificationFeedback feedback;
    SheetOptions options;
    options.form = "W-2";
    VerifySheet(run, sheetFiles, copy, options, form.Run().Context(), feedback, OutputPlan::Save);
    run.SaveImportFile(feedback);
    EXPECT_EQ(imported, Read(PathOf(other, "2019DM_pay.txt")));
}

TEST_F(ColumnMappingTest, AnUnreadableSheetReachesTheFailureDisplay) {
    // A text file named .xls cannot be read as a workbook; the failure reaches the display as
    // exactly one error box.
    dialogs.SetNextOpenFile(Write("old.xls", "not a workbook"));
    form.bOpenSheet->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace ql::testing

namespace ql::testing {
namespace {

// Started on a bad extract, the user saves a sheet's import file instead: that counts.
TEST_F(ColumnMappingTest, AVerifiedSheetCountsForTheExitStatus) {
    // Started on an extract whose form is W-9, the window opens and the status is not saved.
    form.SetCommandLineArguments({Write("BAD.txt", "FORM W-9\r\n")});
    ASSERT_TRUE(form.ShowAtStartUp());
    ASSERT_EQ(form.ExitStatus(), kExitNotSaved);
    // The start-up messages are cleared so that OpenSheet's check for no messages holds.
    dialogs.messages.clear();
    const std::string good = std::string(kSheet).replace(kSheet.find("12.3.4"), 6, "2000.00");
    TfmColumnMapping& mapping = OpenSheet(Write("pay.csv", good));
    // Answered No, the sheet is verified but not saved and the status stays; a second Verify
    // answered Yes saves it and the status becomes saved.
    dialogs.SetNextAnswer(MessageAnswer::No);
    mapping.bVerify->click();
    EXPECT_EQ(form.ExitStatus(), kExitNotSaved);
    dialogs.SetNextAnswer(MessageAnswer::Yes);
    mapping.bVerify->click();
    EXPECT_EQ(form.ExitStatus(), kExitSaved);
    form.close();
}

}  // namespace
}  // namespace ql::testing
