#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "FakeDialogs.h"
#include "catalogue/uSchema.h"
#include "extract/Template.h"
#include "sheets/SheetTemplate.h"
#include "platform/FileSystem.h"
#include "ui/QtText.h"
#include "ui/WindowFonts.h"
#include "ui/uQLDataMergeTemplate.h"

namespace ql::testing {
namespace {

// The template of form W-2 with every field checked: long enough for several pages.
std::vector<std::string> FullW2Template() {
    // Every field of the form becomes a checked item, and each entry loses its first character
    // before it is used as the item's name; value() assumes the form is found.
    std::vector<TemplateItem> items;
    for (const std::string& entry : FormFields(FindFormIndex("W-2").value())) {
        items.push_back({entry.substr(1), true});
    }
    return BuildTemplate("W-2", items, DesktopExecutableName());
}

// Comparing without whitespace lets the printed text match the source lines however the PDF text
// extraction breaks lines or spaces words.
std::string WithoutWhitespace(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        // The cast to unsigned char keeps bytes above 127 from reaching std::isspace as negative
        // values, which would be undefined behaviour.
        if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
    }
    return out;
}

// Stands in for the main window: the viewer reads its size and place.
class MainWindow : public QWidget {
public:
    // 678 by 419 is the size the viewer is expected to copy when it is constructed.
    MainWindow() { resize(678, 419); }
};

class TemplateViewerTest : public ::testing::Test {
protected:
    // Gives the native form of a name inside the temporary folder; the file need not exist yet.
    std::string PathOf(const char* name) const {
        return NativeFileSpec(folder.filePath(QString::fromLatin1(name)));
    }
    // A file that cannot be opened fails the test without stopping it, and readAll then yields an
    // empty string.
    static std::string Read(const std::string& path) {
        QFile file(QFile::decodeName(path.c_str()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    static bool Exists(const std::string& path) {
        return QFileInfo::exists(QFile::decodeName(path.c_str()));
    }
    // Prints to a PDF file instead of asking for a printer.
    void PrintTo(const std::string& pdf) {
        // The hook replaces the printer setup dialog: it points the printer at a PDF file and
        // returns true as if the user had accepted. The path is captured by value, so it stays
        // valid after PrintTo returns.
        dialogs.onPrinterSetup = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QFile::decodeName(pdf.c_str()));
            return true;
        };
    }
    static QString Poppler(const char* tool, const std::string& pdf) {
        QProcess process;
        process.start(QString::fromLatin1(tool),
                      {QFile::decodeName(pdf.c_str()), QStringLiteral("-")});
        // A run that does not finish within 30 seconds or exits with a nonzero code gives an empty
        // string, which callers treat as no result.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The folder and everything written into it are removed when the fixture is destroyed.
    QTemporaryDir folder;
    FakeDialogs dialogs;
    FileSystem files;
    MainWindow mainWindow;
    // Declared last so the main window, dialogs and file system it refers to are built before it
    // and destroyed after it.
    TfmTemplate viewer{mainWindow, dialogs, files};
};

TEST_F(TemplateViewerTest, ShowsTheLinesReadOnlyUnwrappedInABoldFixedFont) {
    // The third line is 300 characters long, so the no-wrap mode and the horizontal scroll bar
    // have something to act on.
    viewer.SetTemplateLines({"FORM W-2", "KEY 0031", std::string(300, 'X')});
    EXPECT_EQ(viewer.windowTitle().toStdString(), "Data Extract Template");
    EXPECT_EQ(viewer.RzMemo1->toPlainText().toStdString(),
              "FORM W-2\nKEY 0031\n" + std::string(300, 'X'));
    EXPECT_TRUE(viewer.RzMemo1->isReadOnly());
    EXPECT_EQ(viewer.RzMemo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(viewer.RzMemo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(viewer.RzMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(viewer.RzMemo1->font().bold());
    // What the viewer asks for, whatever fonts the machine has: "Courier New" where it
    // is installed, else the system's fixed font, and a typewriter face either way.
    EXPECT_EQ(viewer.RzMemo1->font().styleHint(), QFont::TypeWriter);
    // Compared with TemplateFont() rather than a fixed name, so the test passes whichever family
    // the machine resolves.
    EXPECT_EQ(viewer.RzMemo1->font().family(), TemplateFont().family());
    EXPECT_EQ(viewer.RzMemo1->font().pointSize(), 10);
    EXPECT_EQ(viewer.bPrint->text().toStdString(), "&Print");
    EXPECT_EQ(viewer.bSave->text().toStdString(), "&Save");
    EXPECT_EQ(viewer.bClose->text().toStdString(), "&Close");
}

TEST_F(TemplateViewerTest, TakesTheMainWindowsSizeAtCreationAndItsOwnAtTheFirstShow) {
    // Before the first show the viewer has the main window's 678 by 419; after it, 688 by 446, and
    // a later request for 800 by 600 is expected to leave 688 by 446.
    EXPECT_EQ(viewer.size(), QSize(678, 419));
    viewer.show();
    EXPECT_EQ(viewer.size(), QSize(688, 446));
    viewer.resize(800, 600);
    EXPECT_EQ(viewer.size(), QSize(688, 446));
    viewer.bClose->click();
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(TemplateViewerTest, SaveWritesEveryLineWithCrLfByteForByte) {
    // Bytes above 127 and control bytes go to the file unchanged.
    viewer.SetTemplateLines({"FORM W-2", "KEY 0031", "Caf\xe9 \x01", "", "last"});
    const std::string target = PathOf("saved.txt");
    dialogs.SetNextSaveFile(target);
    viewer.bSave->click();

    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const FileDialogRequest& request = dialogs.saveRequests[0];
    // The dialog title and proposed name are expected to carry the first template line, FORM W-2.
    EXPECT_EQ(request.title, "SAVE FORM W-2 TEMPLATE");
    EXPECT_EQ(request.proposedName, "FORM W-2 TEMPLATE.txt");
    EXPECT_EQ(request.defaultSuffix, "txt");
    EXPECT_EQ(request.filters, std::vector<std::string>{"Text Files (*.txt)"});
    EXPECT_EQ(Read(target), "FORM W-2\r\nKEY 0031\r\nCaf\xe9 \x01\r\n\r\nlast\r\n");
    // No message means the save finished silently.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TemplateViewerTest, SavedTemplateEqualsTheCoreTemplate) {
    const std::vector<std::string> lines = FullW2Template();
    viewer.SetTemplateLines(lines);
    const std::string target = PathOf("W2 TEMPLATE.txt");
    dialogs.SetNextSaveFile(target);
    viewer.bSave->click();
    EXPECT_EQ(Read(target), JoinLinesCrLf(lines));
}

// The file's name chooses what is written: a workbook for ".xlsx", else the CSV header.
TEST_F(TemplateViewerTest, SaveAsSpreadsheetWritesTheCoresSheetTemplateByTheFilesName) {
    const std::vector<std::string> entries = FormFields(FindFormIndex("W-2").value());
    // The first four entries are passed as given, without dropping their first character as
    // FullW2Template does.
    const std::vector<std::string> checked(entries.begin(), entries.begin() + 4);
    viewer.SetTemplateLines({"FORM W-2"});
    viewer.SetSheetFields("W-2", checked);
    EXPECT_EQ(viewer.bSaveSheet->text().toStdString(), "Save as Sp&readsheet\u2026");

    const std::string csv = PathOf("w2.csv");
    dialogs.SetNextSaveFile(csv);
    viewer.bSaveSheet->click();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    // The proposed name uses the form name given to SetSheetFields, W-2, not the first template
    // line.
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, "W-2 TEMPLATE.csv");
    EXPECT_EQ(dialogs.saveRequests[0].filters,
              (std::vector<std::string>{"CSV Files (*.csv)", "Excel Workbooks (*.xlsx)"}));
    EXPECT_EQ(Read(csv), SheetTemplateCsv(checked));

    // The upper-case extension still selects the workbook, so the choice ignores case.
    const std::string workbook = PathOf("w2.XLSX");
    dialogs.SetNextSaveFile(workbook);
    viewer.bSaveSheet->click();
    EXPECT_EQ(Read(workbook), WorkbookBytes(SheetTemplateWorkbook("W-2", checked)));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TemplateViewerTest, CancelledSaveWritesNothing) {
    viewer.SetTemplateLines({"FORM W-2"});
    // No file name stands for a cancelled save dialog.
    dialogs.SetNextSaveFile(std::nullopt);
    viewer.bSave->click();
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TemplateViewerTest, AFileThatCannotBeCreatedReachesTheFailureDisplay) {
    viewer.SetTemplateLines({"FORM W-2"});
    viewer.show();
    // The parent folder does not exist, so the file cannot be created.
    const std::string target = PathOf("no such folder/saved.txt");
    dialogs.SetNextSaveFile(target);
    viewer.bSave->click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    const RecordedMessage& box = dialogs.messages[0];
    EXPECT_EQ(box.title, "Quillory Data Merge Module ");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    // rfind with position 0 is a starts-with test; the rest of the message is system text, of
    // which only the closing period is checked.
    EXPECT_EQ(box.text.rfind("Cannot create file \"" + target + "\". ", 0), 0u) << box.text;
    EXPECT_EQ(box.text.back(), '.');
    EXPECT_FALSE(Exists(target));
    // The viewer stays open after the failure.
    EXPECT_TRUE(viewer.isVisible());
}

TEST_F(TemplateViewerTest, PrintsEveryLineOnPagesWithTheJobTitle) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    std::vector<std::string> lines = FullW2Template();
    const std::string longLine = "LONG " + std::string(240, 'L') + " END";
    // A 250-character line at index 3 is wider than the page, so it must wrap rather than be cut
    // off.
    lines.insert(lines.begin() + 3, longLine);
    viewer.SetTemplateLines(lines);
    const std::string pdf = PathOf("template.pdf");
    PrintTo(pdf);
    viewer.bPrint->click();

    EXPECT_TRUE(dialogs.messages.empty());
    // The fake records that a busy cursor was set while the printer setup ran, and none may remain
    // afterwards.
    EXPECT_TRUE(dialogs.busyCursorDuringPrinterSetup);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const std::string text = Poppler("pdftotext", pdf).toStdString();
    std::string expected;
    for (const std::string& line : lines) expected += line;
    EXPECT_EQ(WithoutWhitespace(text), WithoutWhitespace(expected));
    // Several pages, and the long line wrapped instead of cut off.
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2);
    EXPECT_EQ(text.find(longLine), std::string::npos);
    EXPECT_NE(text.find("LONG LLLL"), std::string::npos);

    // pdfinfo is optional: the job title is checked only when the tool ran and printed something.
    const QString info = Poppler("pdfinfo", pdf);
    if (!info.isEmpty()) {
        EXPECT_TRUE(info.contains(QStringLiteral("FORM W-2 DATA EXTRACT TEMPLATE")))
            << info.toStdString();
    }
}

TEST_F(TemplateViewerTest, CancelledPrinterSetupPrintsNothingAndRestoresTheCursor) {
    // No PrintTo here, so the printer setup is expected to come back cancelled and nothing is
    // written.
    viewer.SetTemplateLines({"FORM W-2"});
    viewer.bPrint->click();
    EXPECT_EQ(dialogs.printerSetups, 1);
    EXPECT_TRUE(dialogs.busyCursorDuringPrinterSetup);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(TemplateViewerTest, APrinterFailureEndsTheJobAndReachesTheFailureDisplay) {
    viewer.SetTemplateLines({"FORM W-2"});
    // The PDF's folder does not exist, so the job fails when the output file is opened.
    PrintTo(PathOf("no such folder/template.pdf"));
    viewer.bPrint->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The printer is usable again for the next job.
    const std::string pdf = PathOf("second.pdf");
    PrintTo(pdf);
    viewer.bPrint->click();
    // Still one message: the second job succeeds and adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(Exists(pdf));
}

}  // namespace
}  // namespace ql::testing
