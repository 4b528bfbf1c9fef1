// The Check an Extract button and the report window, offscreen.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include "Example1098E.h"
#include "FakeDialogs.h"
#include "platform/FileSystem.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeReport.h"

namespace ql::testing {
namespace {

// Joins the lines with CR LF, ending the last line too.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Two records: the first's amount is rejected, the second's TIN repeats the first's.
const std::string kExtract =
    Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT",
           "123-45-6789", "12.3.4", "SECOND RECIPIENT", "12-3456789", "1e3", "{END DATA}"});

// Records every TextDirectory it is asked to store; a check must ask for none.
class RecordingStore : public ITextDirectoryStore {
public:
    // Each folder passed to SetTextDirectory, in call order.
    std::vector<std::string> folders;
    void SetTextDirectory(const std::string& folder) override { folders.push_back(folder); }
};

// The same setup as the action tests, but with a store that records every write and paths built
// from names in the temporary folder.
class ReportWindowTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const {
        // Encoded bytes of the path: the form the fake dialogs hand to the form, and the form the
        // save requests report back.
        return QFile::encodeName(folder.filePath(QString::fromLatin1(name))).toStdString();
    }
    std::string Write(const char* name, const std::string& content) const {
        QFile file(QString::fromStdString(PathOf(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return PathOf(name);
    }
    static std::string Read(const std::string& path) {
        QFile file(QFile::decodeName(path.c_str()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    // Lists files only, so a check can prove that nothing was written beside the extract.
    QStringList FolderFiles() const { return QDir(folder.path()).entryList(QDir::Files); }
    TfmReport& CheckExtract(const std::string& extract) {
        dialogs.SetNextOpenFile(extract);
        form.bCheck->click();
        EXPECT_NE(form.ReportWindow(), nullptr);
        return *form.ReportWindow();
    }
    static QString Cell(const TfmReport& report, int row, int column) {
        const QAbstractItemModel& shown = *report.tvProblems->model();
        return shown.index(row, column).data().toString();
    }
    static int ProblemRows(const TfmReport& report) {
        return report.tvProblems->model()->rowCount();
    }

    QTemporaryDir folder;
    FakeDialogs dialogs;
    FileSystem files;
    RecordingStore store;
    // Declared last, so the dialogs, file system and store it takes by reference are built before
    // it.
    TForm1 form{dialogs, files, store};
};

TEST_F(ReportWindowTest, TheButtonSitsAboveDisplayTemplateInTheLeftColumn) {
    EXPECT_EQ(form.bCheck->text().toStdString(), "&Check an Extract");
    // Exact geometry: the three buttons are 25 high and 31 apart, with Check above Display and
    // Verify.
    EXPECT_EQ(form.bCheck->geometry(), QRect(8, 302, 102, 25));
    EXPECT_EQ(form.bDisplay->geometry(), QRect(8, 333, 102, 25));
    EXPECT_EQ(form.bVerify->geometry(), QRect(8, 364, 102, 25));
    // The first four stops of the tab order are as they were; the new button comes last.
    const std::vector<QWidget*> order = {form.coForm, form.bDisplay, form.bVerify,
                                         form.lvDestination, form.bCheck};
    // Follows the focus chain from a widget, skipping every widget not in order, to the next
    // listed one; the chain is circular, so the walk stops at a listed widget.
    const auto nextOfThese = [&order](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (std::find(order.begin(), order.end(), next) == order.end()) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    // Each listed widget must lead to the following one, so the new Check button comes after
    // lvDestination.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        EXPECT_EQ(nextOfThese(order[i]), order[i + 1]) << i;
    }
}

TEST_F(ReportWindowTest, OpensTheReportWithoutWritingAnything) {
    const std::string extract = Write("EXTRACT.txt", kExtract);
    TfmReport& report = CheckExtract(extract);

    // Exactly one modal window was opened, the report itself, and no message was shown.
    ASSERT_EQ(dialogs.modalWindows.size(), 1u);
    EXPECT_EQ(dialogs.modalWindows[0], &report);
    EXPECT_TRUE(dialogs.messages.empty());
    // Checking writes nothing: the folder still holds only the extract, and no text directory is
    // stored.
    EXPECT_EQ(FolderFiles(), QStringList{QStringLiteral("EXTRACT.txt")});
    EXPECT_TRUE(store.folders.empty());
    EXPECT_EQ(report.lHeadline->text(), QStringLiteral("FORM: 1098-E  RECORDS: 2  ERRORS: 1  NOTICES: 2"));
    EXPECT_EQ(ProblemRows(report), 3);
    EXPECT_EQ(report.tvTotals->rowCount(), 1);
    // Only the second record is accepted, and its 1e3 totals 1,000.00.
    EXPECT_EQ(report.tvTotals->item(0, 2)->text().toStdString(), "1,000.00");
    // Checking switches the main form's form choice to the form named in the extract's FORM line.
    EXPECT_EQ(form.coForm->currentText().toStdString(), "1098-E");
}

TEST_F(ReportWindowTest, FiltersBySeverityAndKindAndSortsByNumber) {
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", kExtract));
    const std::pair<const char*, int> filters[] = {
        {"All problems", 3}, {"Errors", 1}, {"Notices", 2},
        {"Notices: duplicate-tin", 1}, {"Notices: as-written", 1}, {"Notices: date-dropped", 0},
    };
    for (const auto& [caption, rows] : filters) {
        // findText locates each filter by its caption, so the test does not depend on item order;
        // date-dropped exists but matches no row here.
        report.coFilter->setCurrentIndex(report.coFilter->findText(QString::fromLatin1(caption)));
        EXPECT_EQ(report.VisibleProblemCount(), rows) << caption;
    }
    // The view holds the rows the filter lets through: all of them again for the sort.
    report.coFilter->setCurrentIndex(0);
    report.tvProblems->sortByColumn(1, Qt::DescendingOrder);  // by line
    EXPECT_EQ(Cell(report, 0, 1).toStdString(), "9");
    EXPECT_EQ(Cell(report, 2, 1).toStdString(), "6");
}

TEST_F(ReportWindowTest, ShowFullTinsRevealsTheMaskedDigits) {
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", kExtract));
    // Finds the row whose column 7 begins with 'duplicate' and returns its column 5 value, or an
    // empty string if there is none.
    const auto tinCell = [&report] {
        for (int row = 0; row < ProblemRows(report); ++row) {
            if (Cell(report, row, 7).startsWith(QStringLiteral("duplicate"))) {
                return Cell(report, row, 5).toStdString();
            }
        }
        return std::string();
    };
    EXPECT_EQ(tinCell(), "XX-XXX6789");
    const QString firstRow = Cell(report, 0, 1);
    report.cbShowTins->setChecked(true);
    EXPECT_EQ(tinCell(), "12-3456789");
    EXPECT_EQ(ProblemRows(report), 3);
    // Revealing TINs changes only the text: the row count and the first row stay as they were.
    EXPECT_EQ(Cell(report, 0, 1), firstRow);
}

// The same bytes read the same in the window and in the saved page: UTF-8 where they
// are UTF-8, Windows-1252 where they are not.
TEST_F(ReportWindowTest, TheWindowAndTheSavedPageDecodeValuesAlike) {
    // Two records whose amount lines carry non-ASCII bytes, read by the checker and then written
    // into the saved page.
    const std::string extract =
        Lines({"FORM 1098-E", "KEY 0191000000000010010000", "{BEGIN DATA}", "FIRST RECIPIENT",
               "123-45-6789", "caf\xC3\xA9", "SECOND RECIPIENT", "12-3456789", "\xE9t\xE9",
               "{END DATA}"});
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", extract));
    dialogs.SetNextSaveFile(PathOf("report.html"));
    report.bSave->click();
    // The page is read back as UTF-8, so the test passes only if the saved page is UTF-8 encoded.
    const QString page = QString::fromUtf8(QByteArray::fromStdString(Read(PathOf("report.html"))));
    // Each expected value is written as UTF-8; it must match a column 5 cell and appear as a whole
    // table cell of the page.
    for (const char* utf8 : {"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"}) {
        const QString value = QString::fromUtf8(utf8);
        bool inWindow = false;
        for (int row = 0; row < ProblemRows(report); ++row)
            inWindow |= Cell(report, row, 5) == value;
        EXPECT_TRUE(inWindow) << utf8;
        EXPECT_TRUE(page.contains(QStringLiteral("<td>") + value + QStringLiteral("</td>")))
            << utf8;
    }
}

TEST_F(ReportWindowTest, SavesEachFormatByTheFileSuffix) {
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", kExtract));
    struct Case {
        const char* name;
        const char* start;
    };
    // The suffix of the chosen name picks the format, and each saved file must begin as shown.
    const Case cases[] = {
        {"report.html", "<!DOCTYPE html>"},
        {"report.csv", "severity,line,record,field,index,caption,code,value,stored,reason,kind,"},
        {"report.json", "{"},
    };
    for (const Case& c : cases) {
        dialogs.SetNextSaveFile(PathOf(c.name));
        report.bSave->click();
        const std::string saved = Read(PathOf(c.name));
        EXPECT_EQ(saved.rfind(c.start, 0), 0u) << c.name;
        EXPECT_EQ(saved.find("123-45-6789"), std::string::npos) << c.name;  // masked
    }
    // The JSON carries the report's counts; the one rejected amount gives errorCount 1.
    EXPECT_EQ(nlohmann::json::parse(Read(PathOf("report.json")))["errorCount"], 1);
    ASSERT_EQ(dialogs.saveRequests.size(), 3u);
    // The first request proposes the extract's name without '.txt', plus ' REPORT.html', in the
    // extract's folder, with three file filters.
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, "EXTRACT REPORT.html");
    EXPECT_EQ(dialogs.saveRequests[0].folder, QFile::encodeName(folder.path()).toStdString());
    EXPECT_EQ(dialogs.saveRequests[0].filters.size(), 3u);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A folder named like markup shows as written: the labels never take text for rich text.
TEST_F(ReportWindowTest, LabelsShowPathsAndExtractTextAsPlainText) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold < and >";
#endif
    // A folder literally named '<b>' puts markup characters into the extract's path.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("<b>")));
    TfmReport& report = CheckExtract(Write("<b>/EXTRACT.txt", kExtract));
    // Each label that can show a path or extract text must use plain text.
    for (const QLabel* label : {report.lSummary, report.lTinTypes, form.TypeStatus}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    EXPECT_TRUE(report.lSummary->text().contains(QStringLiteral("/<b>/EXTRACT.txt")));
    // Rendered as markup, "<b>" would vanish and the rest turn bold; as plain text the
    // label needs the room of its four characters.
    QLabel plain(QStringLiteral("<b>x</b>"));
    plain.setTextFormat(report.lSummary->textFormat());
    QLabel rich(QStringLiteral("<b>x</b>"));
    rich.setTextFormat(Qt::RichText);
    // Plain text shows all eight characters of '<b>x</b>' while rich text shows only 'x', so a
    // wider size hint proves the format took effect.
    EXPECT_GT(plain.sizeHint().width(), rich.sizeHint().width());
}

#ifndef _WIN32
// A saved report, new or replacing a wider file, is as private as the extract.
TEST_F(ReportWindowTest, ASavedReportTakesTheExtractsPermissions) {
    const std::string extract = Write("EXTRACT.txt", kExtract);
    // The extract is owner-only; the report written over a group- and world-readable file must
    // lose those bits.
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(extract.c_str()),
                                      QFile::ReadOwner | QFile::WriteOwner));
    TfmReport& report = CheckExtract(extract);
    const std::string saved = Write("report.html", "an earlier report");
    ASSERT_TRUE(QFile::setPermissions(
        QFile::decodeName(saved.c_str()),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    dialogs.SetNextSaveFile(saved);
    report.bSave->click();
    EXPECT_EQ(QFileInfo(QFile::decodeName(saved.c_str())).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // The file's earlier content is replaced, not appended to.
    EXPECT_EQ(Read(saved).rfind("<!DOCTYPE html>", 0), 0u);
}
#endif

// Save Report proposes the extract's name without its suffix, in the extract's folder.
TEST_F(ReportWindowTest, TheProposedReportNameDropsTheExtractsSuffix) {
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", kExtract));
    struct Case {
        const char* extract;
        const char* folder;
        const char* proposed;
    };
    // Only the last suffix of the file name is dropped ('W2.BAD.TXT' keeps 'W2.BAD'); a dot in a
    // folder name is not a suffix, backslashes divide folders as slashes do, and a bare name gives
    // an empty folder.
    const Case cases[] = {
        {"/data/W2 BAD.txt", "/data", "W2 BAD REPORT.html"},
        {"/data/W2.BAD.TXT", "/data", "W2.BAD REPORT.html"},
        {"/data/NO SUFFIX", "/data", "NO SUFFIX REPORT.html"},
        {"/data.2019/NO SUFFIX", "/data.2019", "NO SUFFIX REPORT.html"},
        {"C:\\Data\\W2.txt", "C:\\Data", "W2 REPORT.html"},
        {"/W2.txt", "/", "W2 REPORT.html"},
        {"W2.txt", "", "W2 REPORT.html"},
    };
    for (const Case& c : cases) {
        ExtractReport shown;
        shown.extract = c.extract;
        report.SetReport(std::move(shown));
        // Cleared each time, so index 0 is this case's request.
        dialogs.saveRequests.clear();
        report.bSave->click();  // cancelled: no file is named
        ASSERT_EQ(dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(dialogs.saveRequests[0].proposedName, c.proposed) << c.extract;
        EXPECT_EQ(dialogs.saveRequests[0].folder, c.folder) << c.extract;
    }
}

// A failed rule is the headline, with the line it is about; the extract is named once.
TEST_F(ReportWindowTest, ASegmentFailureIsTheHeadlineWithItsLine) {
    // The extract holds only a FORM line and a KEY line, and its check fails on rule K4.
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", Lines({"FORM 1098-E", "KEY 0011"})));
    EXPECT_EQ(report.lHeadline->text().toStdString(),
              "Rule K4 failed on line 2: 1098-E (2019) checksum error in KEY segment.");
    // The headline is set in a larger font than the summary.
    EXPECT_GT(report.lHeadline->font().pointSizeF(), report.lSummary->font().pointSizeF());
    const QString shown = report.lHeadline->text() + report.lSummary->text();
    // The extract's path appears once across headline and summary, and no counts are shown for a
    // failed rule.
    EXPECT_EQ(shown.count(QStringLiteral("EXTRACT = ")), 1) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("ERRORS: 0")));
    EXPECT_EQ(ProblemRows(report), 0);
    // With no problems, the group list and its label are hidden; isVisibleTo checks this without
    // showing the window.
    EXPECT_FALSE(report.lwGroups->isVisibleTo(&report));
    EXPECT_FALSE(report.lGroups->isVisibleTo(&report));
}

// A file saved as Unicode fails rule F1; the summary says why after the message.
TEST_F(ReportWindowTest, AUnicodeFileIsNamedAfterRuleF1) {
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", "\xEF\xBB\xBF" "FORM W-2\r\n"));
    EXPECT_TRUE(report.lHeadline->text().startsWith(QStringLiteral("Rule F1 failed on line 1: ")));
    EXPECT_TRUE(report.lSummary->text().contains(
        QStringLiteral("The file begins with a Unicode byte-order mark")));
}

TEST_F(ReportWindowTest, AnUnreadableExtractReachesTheFailureDisplay) {
    // A path in the temporary folder that was never written.
    dialogs.SetNextOpenFile(PathOf("MISSING.txt"));
    form.bCheck->click();
    // The failure comes as a single error message through the dialogs, and no report window opens.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(dialogs.messages[0].text.rfind("Cannot open file", 0), 0u);
    EXPECT_TRUE(dialogs.modalWindows.empty());
}

TEST_F(ReportWindowTest, PrintsTheReportAsADocumentToPdf) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    TfmReport& report = CheckExtract(Write("EXTRACT.txt", kExtract));
    const std::string pdf = PathOf("report.pdf");
    // Redirects the printer to a PDF at pdf instead of a device.
    dialogs.onPrinterSetup = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(pdf.c_str()));
        return true;
    };
    report.bPrint->click();
    EXPECT_TRUE(dialogs.messages.empty());
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QFile::decodeName(pdf.c_str()), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Long lines wrap: compared without the blanks and line ends.
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Removing every whitespace character lets pieces such as 'Totalsoftheacceptedrecords' match
    // however the lines broke.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // pdftotext gives ligatures as one character: "fi" in "field" is left out of the pieces.
    EXPECT_TRUE(text.contains(QStringLiteral("Problemsby"))) << text.toStdString();
    // The headline counts, the totals heading and amount, the rejected value and the notice kind
    // must all be in the printed text.
    for (const char* piece : {"Problems", "Whattodo", "Totalsoftheacceptedrecords", "1,000.00", "12.3.4",
                              "duplicate-tin", "FORM:1098-ERECORDS:2ERRORS:1NOTICES:2"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(piece))) << piece;
    }
    // The duplicate TIN appears masked, never in full.
    EXPECT_TRUE(text.contains(QStringLiteral("XX-XXX6789")));
    EXPECT_FALSE(text.contains(QStringLiteral("12-3456789")));
}

}  // namespace
}  // namespace ql::testing
