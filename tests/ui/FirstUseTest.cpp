// What a new user meets first: keys in the form selector, a fresh field list, Check All,
// Enter in the viewer, its place, printing, and bytes that are not UTF-8.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "FakeDialogs.h"
#include "FieldListView.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "ui/Dialogs.h"
#include "ui/QtText.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeTemplate.h"
#include "values/FieldTypes.h"

namespace ql::testing {
namespace {

class FirstUseTest : public ::testing::Test {
protected:
    FirstUseTest() { form.SetTemplateViewer(&viewer); }

    void ChooseForm(const char* name) {
        const int position = form.coForm->findText(QString::fromLatin1(name));
        ASSERT_GE(position, 0) << name;
        form.coForm->setCurrentIndex(position);
    }
    QModelIndex Item(int index) const { return FieldRow(form, index); }
    int CheckedCount() const { return form.CountCheckedFields(); }
    std::string Status() const { return form.TypeStatus->text().toStdString(); }
    QAction* FieldListAction(const char* caption) {
        for (QAction* action : form.lvDestination->actions()) {
            if (action->text() == QLatin1String(caption)) return action;
        }
        return nullptr;
    }
    void ShowActive() {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // The field list as drawn: the first row at the top of the viewport.
    int TopRow() {
        QApplication::processEvents();
        return form.lvDestination->indexAt(QPoint(4, 4)).row();
    }
    void OpenViewer() {
        ChooseForm("W-2");
        SetFieldMark(form, 0, true);
        form.bDisplay->click();
        ASSERT_TRUE(viewer.isVisible());
    }

    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
    TForm1 form{dialogs, files, store};
    TfmTemplate viewer{form, dialogs, files};
};

// An Alt combination that is no (enabled) access key types nothing into the selector.
TEST_F(FirstUseTest, AltKeysNeverTypeIntoTheFormSelector) {
    ShowActive();
    ChooseForm("W-2");
    SetFieldMark(form, 0, true);
    SetFieldMark(form, 5, true);
    form.coForm->setFocus();
    for (const Qt::Key key : {Qt::Key_F, Qt::Key_X, Qt::Key_2}) {
        QTest::keyClick(form.coForm, key, Qt::AltModifier);
        EXPECT_EQ(form.coForm->currentText().toStdString(), "W-2") << key;
        ASSERT_EQ(CheckedCount(), 2) << key;
    }
    SetFieldMark(form, 0, false);
    SetFieldMark(form, 5, false);
    ASSERT_FALSE(form.bDisplay->isEnabled());
    QTest::keyClick(form.coForm, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(form.coForm->currentText().toStdString(), "W-2");
    EXPECT_EQ(form.Run().FieldList().FieldItemCount(), 63);
    // Plain typing still works.
    QTest::keyClick(form.coForm, Qt::Key_End);
    QTest::keyClick(form.coForm, Qt::Key_C);
    EXPECT_EQ(form.coForm->currentText().toStdString(), "W-2C");
}

// A newly chosen form's list starts at its top, whatever the previous list showed.
TEST_F(FirstUseTest, ANewlyChosenFormsListStartsAtItsTop) {
    form.show();
    for (const char* next : {"1099-OID", "W-2C", "W-2"}) {
        ChooseForm("W-2G");
        ChooseForm(next == std::string("W-2") ? "W-2C" : "W-2");
        form.lvDestination->scrollToBottom();
        ASSERT_GT(TopRow(), 0) << next;
        ChooseForm(next);
        EXPECT_EQ(form.lvDestination->verticalScrollBar()->value(), 0) << next;
        EXPECT_EQ(TopRow(), 0) << next;
    }
}

TEST_F(FirstUseTest, CheckAllAndUncheckAllRunTheClicksReaction) {
    ChooseForm("W-2C");
    QAction* checkAll = FieldListAction("Check All");
    QAction* uncheckAll = FieldListAction("Uncheck All");
    ASSERT_NE(checkAll, nullptr);
    ASSERT_NE(uncheckAll, nullptr);
    EXPECT_EQ(checkAll->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(uncheckAll->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    EXPECT_EQ(form.lvDestination->contextMenuPolicy(), Qt::ActionsContextMenu);

    checkAll->trigger();
    const int last = form.Run().FieldList().FieldItemCount() - 1;
    EXPECT_EQ(CheckedCount(), 98);
    EXPECT_TRUE(form.bDisplay->isEnabled());
    EXPECT_EQ(form.lvDestination->currentIndex(), Item(last));
    EXPECT_EQ(Status(), std::string(FieldTypeDescription(form.Run().FieldList().FieldItemTypeCode(last))));

    uncheckAll->trigger();
    EXPECT_EQ(CheckedCount(), 0);
    EXPECT_FALSE(form.bDisplay->isEnabled());
    EXPECT_EQ(Status(), "");
}

TEST_F(FirstUseTest, CheckAllShortcutsWorkInTheFieldList) {
    ShowActive();
    ChooseForm("1098-E");
    form.lvDestination->setFocus();
    QTest::keyClick(form.lvDestination, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(CheckedCount(), form.Run().FieldList().FieldItemCount());
    EXPECT_TRUE(form.bDisplay->isEnabled());
    QTest::keyClick(form.lvDestination, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(CheckedCount(), 0);
    EXPECT_FALSE(form.bDisplay->isEnabled());
    // In the selector Ctrl+A still selects its text and ticks nothing.
    form.coForm->setFocus();
    QTest::keyClick(form.coForm, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(CheckedCount(), 0);
    EXPECT_EQ(form.coForm->lineEdit()->selectedText().toStdString(), "1098-E");
}

// Enter in the viewer's text does nothing; no button is the default one.
TEST_F(FirstUseTest, EnterInTheViewerNeitherPrintsNorCloses) {
    ShowActive();
    OpenViewer();
    for (QPushButton* button : {viewer.bPrint, viewer.bSave, viewer.bClose}) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    QTest::keyClick(viewer.RzMemo1, Qt::Key_Return);
    QTest::keyClick(viewer.RzMemo1, Qt::Key_Enter);
    QTest::keyClick(&viewer, Qt::Key_Return);
    EXPECT_EQ(dialogs.printerSetups, 0);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.RzMemo1->toPlainText().left(8).toStdString(), "FORM W-2");
    // A button that has the focus is pressed by Enter.
    viewer.bClose->setFocus();
    QTest::keyClick(viewer.bClose, Qt::Key_Return);
    EXPECT_FALSE(viewer.isVisible());
}

// The viewer's frame lies on the main window's frame at every show, the first included.
TEST_F(FirstUseTest, ViewerLinesUpWithTheMainWindowFromItsFirstShow) {
    form.move(60, 70);
    ShowActive();
    for (const QPoint place : {QPoint(60, 70), QPoint(200, 150)}) {
        form.move(place);
        OpenViewer();
        // A window manager maps and frames the viewer in its own time.
        static_cast<void>(QTest::qWaitFor([&] {
            return viewer.frameGeometry().topLeft() == form.frameGeometry().topLeft();
        }, 3000));
        EXPECT_EQ(viewer.frameGeometry().topLeft(), form.frameGeometry().topLeft());
        EXPECT_EQ(viewer.geometry().topLeft(), form.geometry().topLeft());
        viewer.close();
    }
}

class PrintTest : public FirstUseTest {
protected:
    void PrintTo(const QString& pdf) {
        dialogs.onPrinterSetup = [this, pdf](QPrinter& printer) {
            proposedTitle = printer.docName().toStdString();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
    }
    std::string proposedTitle;
    QTemporaryDir folder;
};

// The print dialog proposes a file named after the job's title (it does so from the
// printer's document name), and the text keeps at least 15 mm from the paper's edges.
TEST_F(PrintTest, JobTitleIsKnownToTheDialogAndMarginsAreAtLeast15mm) {
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    PrintTo(pdf);
    OpenViewer();
    viewer.bPrint->click();
    EXPECT_EQ(proposedTitle, "FORM W-2 DATA EXTRACT TEMPLATE");
    ASSERT_TRUE(QFile::exists(pdf));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // <word xMin="..." yMin="..." ...>FORM</word>: the first word, in points.
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    const qsizetype word = html.indexOf(QStringLiteral("<word "));
    ASSERT_GE(word, 0) << html.toStdString();
    const auto attribute = [&](const char* name) {
        const QString key = QString::fromLatin1(name) + QStringLiteral("=\"");
        const qsizetype at = html.indexOf(key, word) + key.size();
        return html.mid(at, html.indexOf(QLatin1Char('"'), at) - at).toDouble();
    };
    constexpr double k15mmInPoints = 15.0 / 25.4 * 72.0;
    EXPECT_GE(attribute("xMin"), k15mmInPoints - 1.0);
    EXPECT_GE(attribute("yMin"), k15mmInPoints - 1.0);
}

// Every byte is one character: text that is not UTF-8 shows as Windows-1252.
TEST(ShownTextTest, BytesThatAreNotUtf8ShowAsWindows1252) {
    struct Case {
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"FORM W-2\xC9 not found.", u"FORM W-2\u00C9 not found."},
        {"Jos\xE9 \x80 \x93x\x94 \x9F", u"Jos\u00E9 \u20AC \u201Cx\u201D \u0178"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},           // valid UTF-8 stays
        {"\xC3\xA9 and \xE9", u"\u00E9 and \u00E9"},                     // mixed
        {"\xC0\xAF \xED\xA0\x80", u"\u00C0\u00AF \u00ED\u00A0\u20AC"},  // overlong, surrogate
        {"\xE2\x82", u"\u00E2\u201A"},                                  // cut short
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"line 1\r\nline 2", u"line 1\nline 2"},
    };
    for (const Case& c : cases) {
        const QString expected = QString::fromStdU16String(c.shown);
        EXPECT_EQ(DisplayText(c.bytes), expected) << c.bytes;
        EXPECT_EQ(MessageText(c.bytes), expected) << c.bytes;
    }
}

// The message box a user reads shows the byte the extract holds, not a replacement mark.
TEST(ShownTextTest, AMessageBoxShowsTheExtractsByteAsItsCharacter) {
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QtDialogs dialogs;
    dialogs.MessageBox(nullptr, "Quillory Data Merge Module ",
                       "EXTRACT = /data/W2.txt\r\n\r\nFORM W-2\xC9 not found.", MessageButtons::Ok,
                       MessageIcon::Error);
    EXPECT_EQ(shown, QString::fromStdU16String(u"EXTRACT = /data/W2.txt\n\nFORM W-2\u00C9 not found."));
}

}  // namespace
}  // namespace ql::testing
