/*
 * Tests of the main window and its template viewer, driven through widgets with QTest and checked
 * against the run's field list and the form catalogue. Each test builds the window on fake dialogs
 * and real file and settings stores and hands it the viewer before anything is shown. Choosing a
 * form fills the field list, check marks in the view become marks in form.Run().FieldList(), and
 * Display Template hands the viewer a template that BuildTemplate rebuilds here for comparison. A
 * last test covers the item model alone, with no window, and shows the snapshot it paints from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "Example1098E.h"
#include "FakeDialogs.h"
#include "FieldListView.h"
#include "catalogue/uSchema.h"
#include "extract/Template.h"
#include "platform/FileSystem.h"
#include "platform/SystemSettings.h"
#include "platform/TextDirectoryStore.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeTemplate.h"
#include "values/FieldTypes.h"

#include "ui/FieldListItemModel.h"

namespace ql::testing {
namespace {

// Header the field list shows while no form is chosen, and again whenever the list is empty.
constexpr char kStartHeader[] =
    "TO CREATE A NEW TEMPLATE, SELECT A TAX FORM FROM THE DROP DOWN LIST";
// Header shown once a form's fields are listed, whichever form that is.
constexpr char kFieldsHeader[] = "CHECK ALL FIELDS FOR WHICH YOU WILL BE SUPPLYING DATA";

// The file name the template's call line shows: this test program's own.
std::string ProgramFileName() {
    // The template names the program that reads it, and under test that program is this
    // executable; fileName() drops the directory so only the bare name is compared.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

class MainWindowTest : public ::testing::Test {
protected:
    // Without this link Display Template would have no viewer; the display test relies on it by
    // expecting &viewer as the only modal window.
    MainWindowTest() { form.SetTemplateViewer(&viewer); }

    // findText gives -1 for a name the selector lacks. A failing ASSERT returns only from this
    // helper, so the calling test goes on and reports whatever follows.
    void ChooseForm(const char* name) {
        const int position = form.coForm->findText(QString::fromLatin1(name));
        ASSERT_GE(position, 0) << name;
        form.coForm->setCurrentIndex(position);
    }
    QModelIndex Item(int index) const { return FieldRow(form, index); }
    // Marks and unmarks through the view's helper, so the window reacts as it would to a user's
    // click.
    void Check(int index, bool checked) { SetFieldMark(form, index, checked); }
    std::string Status() const { return form.TypeStatus->text().toStdString(); }
    std::string Header() const { return FieldListHeader(form).toStdString(); }
    // The listed fields as catalogue entries: type code then caption.
    std::vector<std::string> ListedEntries() const {
        std::vector<std::string> entries;
        for (int i = 0; i < form.Run().FieldList().FieldItemCount(); ++i) {
            entries.push_back(form.Run().FieldList().FieldItemTypeCode(i) + form.Run().FieldList().FieldItemCaption(i));
        }
        return entries;
    }
    // The text the status pane should show for the field at index, taken from its type code.
    std::string Description(int index) const {
        return std::string(FieldTypeDescription(form.Run().FieldList().FieldItemTypeCode(index)));
    }

    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
    // The viewer takes the window by reference, and members are built in declaration order, so the
    // window must be declared above the viewer.
    TForm1 form{dialogs, files, store};
    TfmTemplate viewer{form, dialogs, files};
};

TEST_F(MainWindowTest, StartsWithNoFormAndDisplayTemplateDisabled) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Quillory Data Merge Module [ 2019 ]");
    // Position p in the selector shows catalogue entry p + kFirstOfferedForm, so the 33 entries
    // form an unbroken run of the catalogue starting at that offset.
    EXPECT_EQ(form.coForm->count(), 33);
    EXPECT_EQ(form.coForm->itemText(0).toStdString(), "1094");
    EXPECT_EQ(form.coForm->itemText(32).toStdString(), "W-2G");
    for (int position = 0; position < form.coForm->count(); ++position) {
        EXPECT_EQ(form.coForm->itemText(position).toStdString(),
                  FormNames[position + kFirstOfferedForm]);
    }
    EXPECT_EQ(form.coForm->maxVisibleItems(), 36);
    EXPECT_TRUE(form.coForm->isEditable());
    // -1 with empty text means no form is chosen yet, which is why the list is empty and Display
    // Template is off.
    EXPECT_EQ(form.coForm->currentIndex(), -1);
    EXPECT_TRUE(form.coForm->currentText().isEmpty());
    EXPECT_EQ(FieldRowCount(form), 0);
    EXPECT_EQ(form.lvDestination->model()->columnCount(), 1);
    EXPECT_EQ(Header(), kStartHeader);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(form.bDisplay->isEnabled());
    EXPECT_TRUE(form.bVerify->isEnabled());
    EXPECT_EQ(form.bDisplay->text().toStdString(), "&Display Template");
    EXPECT_EQ(form.bVerify->text().toStdString(), "&Verify an Extract");
}

TEST_F(MainWindowTest, WindowHasItsDesignedClientAreaAndCannotBeResized) {
    form.show();
    EXPECT_EQ(form.size(), QSize(678, 419));
    // Equal minimum and maximum sizes fix the window, so the resize just below leaves it at 678 by
    // 419.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    form.resize(900, 700);
    EXPECT_EQ(form.size(), QSize(678, 419));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(MainWindowTest, ChoosingAFormListsItsFieldsUnchecked) {
    ChooseForm("W-2");
    EXPECT_EQ(Header(), kFieldsHeader);
    // A newly listed form's fields match the catalogue in count and order, and none is marked.
    EXPECT_EQ(ListedEntries(), FormFields(FindFormIndex("W-2").value()));
    for (int i = 0; i < form.Run().FieldList().FieldItemCount(); ++i) {
        EXPECT_FALSE(IsFieldMarked(form, i));
        EXPECT_EQ(Item(i).data().toString().toStdString(),
                  form.Run().FieldList().FieldItemCaption(i));
    }
    // Switching forms replaces the list outright; nothing from W-2 remains.
    ChooseForm("1098-E");
    EXPECT_EQ(ListedEntries(), FormFields(FindFormIndex("1098-E").value()));
    EXPECT_EQ(Header(), kFieldsHeader);
}

// One typed prefix and what the selector and the field list should show after it.
struct TypingCase {
    const char* typed;
    const char* text;       // the selector's text after typing
    const char* completed;  // the marked completion
    const char* form;       // the form listed; "" for none
};

class FormTypingTest : public MainWindowTest, public ::testing::WithParamInterface<TypingCase> {};

// keyClicks sends real key events to the line edit, so lowercase input is upper-cased and
// completed. For "w" the text becomes "W-2" with the completed part "-2" left selected, and W-2's
// fields are listed.
TEST_P(FormTypingTest, TypingUpperCasesAndCompletesTheFirstMatchingForm) {
    // The completion follows typing only in the window that has the focus.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.coForm->setFocus();
    QTest::keyClicks(form.coForm->lineEdit(), QString::fromLatin1(GetParam().typed));
    EXPECT_EQ(form.coForm->currentText().toStdString(), GetParam().text);
    EXPECT_EQ(form.coForm->lineEdit()->selectedText().toStdString(), GetParam().completed);
    const std::string wanted = GetParam().form;
    if (wanted.empty()) {
        EXPECT_EQ(form.SelectedFormPosition(), -1);
        EXPECT_EQ(form.Run().FieldList().FieldItemCount(), 0);
    } else {
        // SelectedFormPosition counts selector rows, so the catalogue index is shifted back by
        // kFirstOfferedForm.
        EXPECT_EQ(form.SelectedFormPosition(), FindFormIndex(wanted).value() - kFirstOfferedForm);
        EXPECT_EQ(ListedEntries(), FormFields(FindFormIndex(wanted).value()));
    }
}

// An exact name such as "1098" stays as typed with nothing completed, although longer names start
// with it. "1098-" completes to the first match, "1098-C". "x" and "1097" name no form, so the
// list stays empty.
INSTANTIATE_TEST_SUITE_P(Prefixes, FormTypingTest,
                         ::testing::Values(TypingCase{"w", "W-2", "-2", "W-2"},
                                           TypingCase{"w-2g", "W-2G", "", "W-2G"},
                                           TypingCase{"1099-m", "1099-MISC", "ISC", "1099-MISC"},
                                           TypingCase{"1098", "1098", "", "1098"},
                                           TypingCase{"1098-", "1098-C", "C", "1098-C"},
                                           TypingCase{"1095-b c", "1095-B CI", "I", "1095-B CI"},
                                           TypingCase{"x", "X", "", ""},
                                           TypingCase{"1097", "1097", "", ""}));

// Editing the text to name no form drops the list along with its marks, so Display Template turns
// off and the pane clears.
TEST_F(MainWindowTest, TextNamingNoFormEmptiesTheList) {
    ChooseForm("1098-E");
    Check(0, true);
    form.coForm->setEditText(QStringLiteral("ZZZ"));
    EXPECT_EQ(form.Run().FieldList().FieldItemCount(), 0);
    EXPECT_FALSE(form.bDisplay->isEnabled());
    EXPECT_EQ(Status(), "");
}

TEST_F(MainWindowTest, CheckMarksDriveHintSelectionAndDisplayTemplate) {
    ChooseForm("1098-E");
    // Checking a field also makes it current and selected, and puts its type description in the
    // status pane.
    Check(11, true);
    EXPECT_EQ(Status(), Description(11));
    EXPECT_FALSE(Status().empty());
    EXPECT_EQ(form.lvDestination->currentIndex(), Item(11));
    EXPECT_TRUE(IsFieldSelected(form, 11));
    EXPECT_TRUE(form.bDisplay->isEnabled());
    EXPECT_EQ(form.CountCheckedFields(), 1);

    Check(14, true);
    EXPECT_EQ(Status(), Description(14));
    EXPECT_EQ(form.lvDestination->currentIndex(), Item(14));
    // Checking field 14 moves the selection off field 11, although 11 stays checked.
    EXPECT_FALSE(IsFieldSelected(form, 11));
    EXPECT_EQ(form.CountCheckedFields(), 2);

    // Unchecking empties the pane although another checked field stays selected.
    Check(11, false);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(form.lvDestination->currentIndex(), Item(14));
    EXPECT_TRUE(form.bDisplay->isEnabled());

    // With the last mark gone the count is zero and Display Template turns off.
    Check(14, false);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(form.bDisplay->isEnabled());
    EXPECT_EQ(form.CountCheckedFields(), 0);
}

// The marks live in the run's field list alone: a mark set with the keyboard in the view
// is the list's, and the window counts the list's marks.
TEST_F(MainWindowTest, TheViewShowsAndSetsTheMarksOfTheRunsFieldList) {
    ChooseForm("1098-E");
    form.lvDestination->setCurrentIndex(Item(11));
    // Space toggles the check box of the current row; the mark is then read straight from the
    // run's list, not from the view.
    QTest::keyClick(form.lvDestination, Qt::Key_Space);
    EXPECT_TRUE(form.Run().FieldList().Items()[11].checked);
    EXPECT_TRUE(IsFieldMarked(form, 11));
    EXPECT_EQ(form.Run().FieldList().CheckedCount(), 1);
    EXPECT_EQ(form.CountCheckedFields(), 1);
    EXPECT_EQ(Status(), Description(11));
    EXPECT_TRUE(form.bDisplay->isEnabled());
    QTest::keyClick(form.lvDestination, Qt::Key_Space);
    EXPECT_FALSE(form.Run().FieldList().Items()[11].checked);
    EXPECT_EQ(form.CountCheckedFields(), 0);
    EXPECT_FALSE(form.bDisplay->isEnabled());
}

TEST_F(MainWindowTest, SelectingAFieldShowsItsTypeDescription) {
    ChooseForm("1098-E");
    for (const int index : {0, 11, 14, 10}) {
        // Only moving the current row, with nothing checked, is enough to show the field's
        // description.
        form.lvDestination->setCurrentIndex(Item(index));
        EXPECT_EQ(Status(), Description(index)) << index;
    }
}

TEST_F(MainWindowTest, ChoosingAnotherFormDisablesDisplayTemplate) {
    ChooseForm("1098-E");
    Check(3, true);
    ChooseForm("W-2");
    EXPECT_EQ(form.CountCheckedFields(), 0);
    EXPECT_FALSE(form.bDisplay->isEnabled());
}

TEST_F(MainWindowTest, DisplayTemplateShowsTheCoreTemplateInTheViewer) {
    ChooseForm("1098-E");
    for (const int index : {0, 11, 14}) Check(index, true);
    form.bDisplay->click();

    // The viewer is opened through the dialogs object, which records every modal window it is
    // given.
    ASSERT_EQ(dialogs.modalWindows.size(), 1u);
    EXPECT_EQ(dialogs.modalWindows.front(), &viewer);
    std::vector<TemplateItem> items;
    for (int i = 0; i < form.Run().FieldList().FieldItemCount(); ++i) {
        // Marks exactly the three fields checked above, so BuildTemplate yields the same text the
        // window produced.
        items.push_back({form.Run().FieldList().FieldItemCaption(i), i == 0 || i == 11 || i == 14});
    }
    const std::vector<std::string> expected = BuildTemplate("1098-E", items, ProgramFileName());
    EXPECT_EQ(viewer.TemplateLines(), expected);
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(expected[0], "FORM 1098-E");
    EXPECT_EQ(expected[1], kKey1098E);
    // The memo holds the template line for line: splitting its text on newlines gives as many
    // parts as the template has lines.
    EXPECT_EQ(viewer.RzMemo1->toPlainText().split(QLatin1Char('\n')).size(),
              static_cast<qsizetype>(expected.size()));
    EXPECT_EQ(viewer.RzMemo1->toPlainText().split(QLatin1Char('\n')).front().toStdString(),
              "FORM 1098-E");

    // A second press gives the same template, not two.
    viewer.close();
    form.bDisplay->click();
    EXPECT_EQ(viewer.TemplateLines(), expected);
    // blockCount equal to the line count shows that the second display replaced the text rather
    // than appending a second copy.
    EXPECT_EQ(viewer.RzMemo1->blockCount(), static_cast<int>(expected.size()));
}

TEST_F(MainWindowTest, TemplateNamesTheListedFormWhenTheTextWasCutShort) {
    // "W" completed to "W-2", then the completion deleted: the W-2 fields stay listed.
    form.coForm->setEditText(QStringLiteral("W"));
    // Setting "W" directly lists W-2's fields, so the template below is built for the listed form,
    // not for the bare text "W".
    ASSERT_EQ(ListedEntries(), FormFields(FindFormIndex("W-2").value()));
    Check(0, true);
    form.bDisplay->click();
    const std::vector<std::string>& lines = viewer.TemplateLines();
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0], "FORM W-2");
    EXPECT_EQ(lines[9], "   Name this file as you like (W-2_EXTRACT.txt is suggested).");
}

// The viewer takes the window's position on every display, not just the first, and keeps its own
// fixed 688 by 446 size.
TEST_F(MainWindowTest, ViewerAppearsAtTheMainWindowsCornerWithItsOwnFixedSize) {
    form.move(40, 30);
    form.show();
    ChooseForm("W-2");
    Check(0, true);
    form.bDisplay->click();
    EXPECT_EQ(viewer.pos(), form.pos());
    EXPECT_EQ(viewer.size(), QSize(688, 446));
    EXPECT_EQ(viewer.minimumSize(), viewer.maximumSize());
    viewer.close();

    form.move(120, 90);
    form.bDisplay->click();
    EXPECT_EQ(viewer.pos(), form.pos());
    EXPECT_EQ(viewer.size(), QSize(688, 446));
}

// The view reads the list as it was last shown: a run on the worker thread may load
// another form's list meanwhile, and the rows the view still paints stay valid.
TEST(FieldListItemModelTest, ShowsTheListTakenOnTheWindowsThread) {
    // The model paints from a copy taken at Reload. Loading another form into the list leaves the
    // row count and the first caption as they were until the next Reload.
    FieldListModel fields;
    fields.SetFormSelectorText("W-2");
    fields.LoadFieldList();
    // Check marks set in the view go back to the list through this callback; the model does not
    // write to the list itself.
    FieldListItemModel shown(fields, [&fields](int row, bool checked) { fields.SetChecked(row, checked); });
    shown.Reload();
    const int rows = shown.rowCount();
    const QString first = shown.data(shown.index(0)).toString();
    fields.SetFormSelectorText("1098-E");
    fields.LoadFieldList();  // as a run would, while the window repaints
    ASSERT_NE(static_cast<int>(fields.Items().size()), rows);
    EXPECT_EQ(shown.rowCount(), rows);
    EXPECT_EQ(shown.data(shown.index(0)), first);
    // The last row of the old copy is still a valid index and still reports Unchecked, even though
    // the list behind it has changed length.
    EXPECT_EQ(shown.data(shown.index(rows - 1), Qt::CheckStateRole), Qt::Unchecked);
    shown.Reload();
    EXPECT_EQ(shown.rowCount(), static_cast<int>(fields.Items().size()));
}

}  // namespace
}  // namespace ql::testing
