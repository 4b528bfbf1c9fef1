// The report window as a clerk acts on it: groups that filter the table, what to do per
// row, columns that stay readable, control totals, a fresh start for every report, and
// the printed document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "Example1098E.h"
#include "FakeDialogs.h"
#include "extract/ProblemAdvice.h"
#include "extract/ProblemGroups.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "ui/ReportDocument.h"
#include "ui/ReportProblemsModel.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeReport.h"

namespace ql::testing {
namespace {

// 1098-E, three lines a record: name, taxpayer id, box 1. `records` records; every third
// amount is wrong, every fifth TIN too short.
std::string Extract(int records) {
    std::string text = "FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n";
    for (int i = 1; i <= records; ++i) {
        text += "RECIPIENT " + std::to_string(i) + "\r\n";
        // i % 5 == 0 gives an 8-digit TIN; every other record gets 12- followed by 3000000+i, e.g.
        // 12-3000001 for record 1.
        text += (i % 5 == 0 ? std::string("12-345678") : "12-" + std::to_string(3000000 + i)) + "\r\n";
        // i % 3 == 0 gives '12.3.4', a value with two decimal points; every other record gets i
        // followed by 00.00, so record 4 gives 400.00.
        text += (i % 3 == 0 ? std::string("12.3.4") : std::to_string(i) + "00.00") + "\r\n";
    }
    return text + "{END DATA}\r\n";
}

// Drives the main form against fake dialogs and files in a temporary folder, then acts on the
// report window that the Check button opens.
class ReportActionTest : public ::testing::Test {
protected:
    std::string Write(const char* name, const std::string& content) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        // Returns the path as encoded bytes, the form in which the fake dialogs hand it to the
        // form.
        return QFile::encodeName(path).toStdString();
    }
    TfmReport& Check(const std::string& extract) {
        dialogs.SetNextOpenFile(extract);
        // The fake dialogs answer the open-file request with extract, so clicking Check reads it
        // and opens the report window; later checks reuse that same window, as the fresh-start
        // test shows.
        form.bCheck->click();
        EXPECT_NE(form.ReportWindow(), nullptr);
        return *form.ReportWindow();
    }
    static QString Cell(const TfmReport& report, int row, int column) {
        // Reads through the view's model, so row numbers count only the rows the current filters
        // let through.
        return report.tvProblems->model()->index(row, column).data().toString();
    }
    std::vector<int> Widths(const TfmReport& report) const {
        std::vector<int> widths;
        const QHeaderView* header = report.tvProblems->horizontalHeader();
        for (int i = 0; i < header->count(); ++i) widths.push_back(header->sectionSize(i));
        return widths;
    }

    // Member order matters: form is built last from references to dialogs, files and store, and is
    // destroyed first.
    QTemporaryDir folder;
    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
    TForm1 form{dialogs, files, store};
};

// Choosing a group lists its rows only; "All problems" lists every row again.
TEST_F(ReportActionTest, AGroupChosenFiltersTheTable) {
    TfmReport& report = Check(Write("E.txt", Extract(30)));
    const std::vector<ProblemGroup> groups = GroupProblems(report.Report());
    // Thirty records give at least two groups: ten invalid currency values (records 3, 6, ..., 30)
    // and the short TINs of every fifth record.
    ASSERT_GE(groups.size(), 2u);
    // Row 0 of the list is the 'All problems' entry, so list row r stands for groups[r - 1].
    ASSERT_EQ(report.lwGroups->count(), static_cast<int>(groups.size()) + 1);
    EXPECT_EQ(report.lwGroups->item(1)->text().toStdString(), GroupText(groups[0]));
    // A suffix test: the first group's text must end with its reason, its count of 10 and its
    // first line, 12, as traced through Extract above.
    EXPECT_EQ(GroupText(groups[0]).find(" - invalid currency value - 10, first at line 12"),
              GroupText(groups[0]).size() - std::string(" - invalid currency value - 10, first at line 12").size());
    const int all = report.VisibleProblemCount();
    for (int row = 1; row < report.lwGroups->count(); ++row) {
        report.lwGroups->setCurrentRow(row);
        const ProblemGroup& group = groups[static_cast<std::size_t>(row - 1)];
        // Choosing a group shows exactly that group's count of rows.
        EXPECT_EQ(report.VisibleProblemCount(), static_cast<int>(group.count)) << row;
        for (int shown = 0; shown < report.VisibleProblemCount(); ++shown) {
            // Each visible row's reason must start with the group's reason; rfind at position 0
            // tests only for a prefix.
            EXPECT_EQ(Cell(report, shown, ReportProblemsModel::kReasonColumn).toStdString().rfind(group.reason, 0), 0u);
        }
    }
    // With the severity filter too: an error group among the notices lists nothing.
    report.lwGroups->setCurrentRow(1);
    // The group and severity filters combine: the first group holds errors, so with Notices chosen
    // no row passes both.
    report.coFilter->setCurrentIndex(report.coFilter->findText(QStringLiteral("Notices")));
    EXPECT_EQ(report.VisibleProblemCount(), 0);
    report.coFilter->setCurrentIndex(0);
    report.lwGroups->setCurrentRow(0);
    // Clearing both filters brings back the count taken before any group was chosen.
    EXPECT_EQ(report.VisibleProblemCount(), all);
}

TEST_F(ReportActionTest, EveryRowSaysWhatToDo) {
    // Five records give one bad amount (record 3) and one 8-digit TIN (record 5), the sources of
    // the two advice sentences checked below.
    TfmReport& report = Check(Write("E.txt", Extract(5)));
    const QAbstractItemModel& shown = *report.tvProblems->model();
    EXPECT_EQ(shown.headerData(ReportProblemsModel::kWhatToDoColumn, Qt::Horizontal).toString(),
              QStringLiteral("What to do"));
    QStringList advice;
    for (int row = 0; row < shown.rowCount(); ++row) {
        advice << Cell(report, row, ReportProblemsModel::kWhatToDoColumn);
    }
    EXPECT_TRUE(advice.contains(QStringLiteral(
        "An amount here must be a number not below zero, such as 1234.56; this value has more "
        "than one decimal point.")))
        << advice.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral(
        "A TIN must be 9 digits, XX-XXXXXXX or XXX-XX-XXXX; this value has 8 digits.")));
    // The row in focus shows its sentence whole below the table.
    report.tvProblems->setCurrentIndex(shown.index(0, 0));
    // Focusing row 0 must show, after the 'What to do: ' prefix, the same full advice text the
    // table cell holds.
    EXPECT_EQ(report.lAdvice->text(), QStringLiteral("What to do: ") + Cell(report, 0, ReportProblemsModel::kWhatToDoColumn));
}

// At the window's first size the reason is whole and in view; filters and "Show full
// TINs" leave every width as it was.
TEST_F(ReportActionTest, ColumnsFitTheirContentsAndKeepTheirWidths) {
    TfmReport& report = Check(Write("E.txt", Extract(30)));
    // Widths only settle once the window is shown and laid out, so the test waits for it to be
    // exposed.
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    const QHeaderView* header = report.tvProblems->horizontalHeader();
    const int reason = ReportProblemsModel::kReasonColumn;
    const QFontMetrics metrics(report.tvProblems->font());
    EXPECT_GE(header->sectionSize(reason), metrics.horizontalAdvance(QStringLiteral("invalid currency value")));
    // The reason column's right edge must lie inside the viewport, so the column is visible
    // without scrolling.
    EXPECT_LE(header->sectionViewportPosition(reason) + header->sectionSize(reason),
              report.tvProblems->viewport()->width());
    // Section 5 must be wide enough for a masked TIN such as XX-XXXXXX.
    EXPECT_GE(header->sectionSize(5), metrics.horizontalAdvance(QStringLiteral("XX-XXXXXX")));

    // The widths taken now are compared after the filter, the TIN toggle and the group choice have
    // each been switched away and back.
    const std::vector<int> before = Widths(report);
    report.coFilter->setCurrentIndex(report.coFilter->findText(QStringLiteral("Notices: duplicate-tin")));
    report.cbShowTins->setChecked(true);
    report.coFilter->setCurrentIndex(0);
    report.cbShowTins->setChecked(false);
    report.lwGroups->setCurrentRow(1);
    report.lwGroups->setCurrentRow(0);
    EXPECT_EQ(Widths(report), before);
    // The totals: no column takes the room of the others.
    EXPECT_LT(report.tvTotals->horizontalHeader()->sectionSize(3), 200);
    report.close();
}

// A new report starts with TINs masked, every problem listed, and at its top.
TEST_F(ReportActionTest, EveryNewReportStartsMaskedAndAtTheTop) {
    // 300 records give enough rows to scroll, so the later check that the table is back at its top
    // means something.
    TfmReport& report = Check(Write("E.txt", Extract(300)));
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    report.cbShowTins->setChecked(true);
    report.coFilter->setCurrentIndex(1);
    report.lwGroups->setCurrentRow(1);
    report.tvProblems->scrollToBottom();
    report.tvTotals->verticalScrollBar()->setValue(report.tvTotals->verticalScrollBar()->maximum());
    // Without this, the later check of a zero scroll value would pass even if nothing had been
    // scrolled.
    ASSERT_GT(report.tvProblems->verticalScrollBar()->value(), 0);
    report.close();

    TfmReport& next = Check(Write("F.txt", Extract(200)));
    // The second check reuses the same window, so each setting must be reset by the new report,
    // not by a new window.
    ASSERT_EQ(&next, &report);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_FALSE(next.cbShowTins->isChecked());
    EXPECT_FALSE(next.ShowsTins());
    // Both the window and its problems model must have TINs masked again.
    EXPECT_FALSE(next.Problems().ShowsTins());
    EXPECT_EQ(next.coFilter->currentIndex(), 0);
    EXPECT_EQ(next.lwGroups->currentRow(), 0);
    // Every row is listed: the visible count equals ReportRowCount of the new report.
    EXPECT_EQ(next.VisibleProblemCount(), static_cast<int>(ReportRowCount(next.Report())));
    EXPECT_EQ(next.tvProblems->verticalScrollBar()->value(), 0);
    EXPECT_EQ(next.tvTotals->verticalScrollBar()->value(), 0);
    next.close();
}

// A control total typed beside a total shows the difference and goes into the saved report.
TEST_F(ReportActionTest, ControlTotalsReconcileAndAreSaved) {
    TfmReport& report = Check(Write("E.txt", Extract(4)));
    ASSERT_EQ(report.tvTotals->rowCount(), 1);
    // Records 1, 2 and 4 are accepted: 100.00 + 200.00 + 400.00.
    EXPECT_EQ(report.tvTotals->item(0, 2)->text().toStdString(), "700.00");
    EXPECT_EQ(report.tvTotals->horizontalHeaderItem(4)->text().toStdString(), "Control total");
    report.tvTotals->item(0, 4)->setText(QStringLiteral("1,000.00"));
    // Column 5 shows the total less the control: 700.00 - 1,000.00 = -300.00.
    EXPECT_EQ(report.tvTotals->item(0, 5)->text().toStdString(), "-300.00");
    // The control is kept as typed, separators included, in the report's totals.
    EXPECT_EQ(report.Report().totals[0].control, "1,000.00");
    report.tvTotals->item(0, 4)->setText(QStringLiteral("700"));
    // '700' needs no decimals to reconcile: 700.00 - 700 = 0.00.
    EXPECT_EQ(report.tvTotals->item(0, 5)->text().toStdString(), "0.00");
    // The file is written empty first only to get its path; saving replaces it.
    const std::string saved = Write("saved.html", "");
    dialogs.SetNextSaveFile(saved);
    report.bSave->click();
    QFile page(QFile::decodeName(saved.c_str()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const std::string html = page.readAll().toStdString();
    EXPECT_NE(html.find("<th>Control total</th><th>Difference</th>"), std::string::npos);
    // The saved page keeps the control as typed, '700', next to the 0.00 difference.
    EXPECT_NE(html.find("<td class=\"n\">700</td><td class=\"n\">0.00</td>"), std::string::npos) << html;
}

class PrintedReportTest : public ReportActionTest {
protected:
    // Both tools read the printed PDF back; if either is missing, GTEST_SKIP in SetUp skips the
    // test body.
    void SetUp() override {
        for (const char* tool : {"pdftotext", "pdfinfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
    }
    QString Print(TfmReport& report, const char* name) {
        const QString pdf = folder.filePath(QString::fromLatin1(name));
        // The fake printer setup points the printer at a PDF in the temporary folder instead of a
        // device.
        dialogs.onPrinterSetup = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        report.bPrint->click();
        // Printing must show no message through the dialogs.
        EXPECT_TRUE(dialogs.messages.empty());
        return pdf;
    }
    static QString Run(const char* tool, const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromLatin1(tool), arguments);
        // A timeout is recorded as a failure, but the output read so far is still returned,
        // decoded as UTF-8.
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static bool Landscape(const QString& pdf) {
        const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
        const QRegularExpressionMatch match = size.match(Run("pdfinfo", {pdf}));
        EXPECT_TRUE(match.hasMatch());
        // Parses pdfinfo's 'Page size: W x H' line; the page is landscape when the width exceeds
        // the height.
        return match.captured(1).toDouble() > match.captured(2).toDouble();
    }
};

// The PDF is proposed in the extract's folder under the report's name, is as private as
// the extract, and holds the grouped view, the problems with what to do, and the totals.
TEST_F(PrintedReportTest, APdfInTheExtractsFolderWithItsPermissions) {
    // The blank in the name checks that the proposed PDF name keeps it: 'W2 BAD.txt' becomes 'W2
    // BAD REPORT.pdf'.
    const std::string extract = Write("W2 BAD.txt", Extract(6));
#ifndef _WIN32
    // The extract gets owner-only permissions; the PDF must then end up with no group or other
    // bits.
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(extract.c_str()), QFile::ReadOwner | QFile::WriteOwner));
#endif
    TfmReport& report = Check(extract);
    // A control total of 2,000 against the 700.00 accepted gives -1,300.00; records 3 and 6 have
    // bad amounts and record 5 a short TIN, so only records 1, 2 and 4 count.
    report.tvTotals->item(0, 4)->setText(QStringLiteral("2,000"));
    const QString pdf = Print(report, "printed.pdf");
    ASSERT_EQ(dialogs.proposedPrintFiles.size(), 1u);
    EXPECT_EQ(dialogs.proposedPrintFiles[0],
              QFile::encodeName(folder.filePath(QStringLiteral("W2 BAD REPORT.pdf"))).toStdString());
#ifndef _WIN32
    EXPECT_EQ(QFileInfo(pdf).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
#endif
    QString text = Run("pdftotext", {pdf, QStringLiteral("-")});
    // All whitespace is removed because pdftotext wraps and spaces the text according to the page
    // layout.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // Accepted: records 1, 2 and 4 (700.00); pdftotext gives ligatures ("fi") as one character.
    for (const char* piece : {"Problemsby", "invalidcurrencyvalue", "Whattodo",
                              "thisvaluehasmorethanonedecimalpoint", "Controltotal", "2,000", "-1,300.00"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(piece))) << piece << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("12-3000001")));  // TINs masked
    // Tables of ordinary widths fit a portrait page.
    EXPECT_FALSE(Landscape(pdf));
}

// Wide values turn the page; no word of the advice is broken across lines.
TEST_F(PrintedReportTest, LandscapeWhenTheTablesAreWiderThanThePage) {
    TfmReport& report = Check(Write("E.txt", Extract(2)));
    // A copy of the report is widened with one notice whose value and stored text are 42
    // characters each, then shown in place of the checked report.
    ExtractReport wide = report.Report();
    ReportNotice notice;
    notice.line = 9;
    notice.record = 2;
    notice.position = 3;
    notice.caption = "Student loan interest received by lender";
    notice.code = 'c';
    notice.value = std::string(40, '7') + "e3";
    notice.stored = std::string(40, '8') + "e3";
    notice.kind = NoticeKind::AsWritten;
    wide.notices.push_back(notice);
    // noticeCount is kept equal to the size of the list it counts.
    wide.noticeCount = wide.notices.size();
    report.SetReport(std::move(wide));
    const QString pdf = Print(report, "wide.pdf");
    EXPECT_TRUE(Landscape(pdf));
    // -layout keeps pdftotext's lines as printed, so a word broken at a line end would not appear
    // whole with its punctuation.
    const QString text = Run("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Every word of the advice is whole on its line.
    for (const char* word : {"intended.", "written,", "number:"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word << "\n" << text.toStdString();
    }
}

}  // namespace
}  // namespace ql::testing

namespace ql::testing {
namespace {

// The headline and the lines below it, for an extract, a failed rule and a sheet.
TEST(ReportHeadlineTest, TheRuleOrTheCountsThenTheFileOnce) {
    // A rejected extract: the message's first paragraph becomes the headline after the rule, and
    // the rest, reordered, becomes the details.
    ExtractReport rejected;
    rejected.extract = "/data/E.txt";
    rejected.rule = "D5";
    rejected.message = "Field allocation error.\r\n\r\nTotal fields required per record = 3\r\n\r\n"
                       "EXTRACT = /data/E.txt";
    rejected.hint = "Record 2 (from line 7) goes out of step.";
    EXPECT_EQ(ReportHeadline(rejected), "Rule D5 failed: Field allocation error.");
    // The details put the EXTRACT line first, then the remaining paragraphs with CR LF turned to
    // LF, then the hint.
    EXPECT_EQ(ReportDetails(rejected),
              "EXTRACT = /data/E.txt\n\nTotal fields required per record = 3\n\n"
              "Record 2 (from line 7) goes out of step.");
    rejected.rule = "F2";
    EXPECT_EQ(ReportHeadline(rejected).rfind("Rule F2 failed on line 1: ", 0), 0u);

    ExtractReport counted;
    counted.extract = "/data/E.txt";
    counted.form = "W-2";
    counted.records = 440000;
    counted.errorCount = 1234;
    // With no rule, the headline gives the counts with thousands separators: 440000 shows as
    // 440,000 and 1234 as 1,234.
    EXPECT_EQ(ReportHeadline(counted), "FORM: W-2  RECORDS: 440,000  ERRORS: 1,234  NOTICES: 0");
    EXPECT_EQ(ReportDetails(counted), "EXTRACT = /data/E.txt");

    ExtractReport sheet;
    sheet.extract = "/data/pay.txt";
    sheet.sheet = ReportSheet{"/data/pay.csv", std::nullopt, 1, {}};
    sheet.rule = "SHEET";
    sheet.message = "Two columns map to one field.\r\n\r\nSHEET = /data/pay.csv";
    // With the SHEET rule the headline says the sheet cannot be used, and the details name only
    // the sheet.
    EXPECT_EQ(ReportHeadline(sheet), "The sheet cannot be used: Two columns map to one field.");
    EXPECT_EQ(ReportDetails(sheet), "SHEET = /data/pay.csv");
}

}  // namespace
}  // namespace ql::testing
