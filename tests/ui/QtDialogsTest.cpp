/*
 * Drives the real Qt dialogs behind QtDialogs, offscreen, and checks what they show and return.
 * Each modal test queues a zero-delay timer that fires once the dialog's own event loop is
 * running. The timer inspects the active modal widget, then presses a button or accepts the dialog
 * so the blocking call returns. The message box cases check the title, the CR LF to LF text, the
 * plain-text format, the icon and the buttons. The progress test finds its QProgressDialog among
 * the top-level widgets, MessageText is checked on its own, and the file dialog test follows the
 * start folder through StartFolder, OpenFile and RememberFolderOf.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/Dialogs.h"
#include "ui/QtText.h"

namespace ql::testing {
namespace {

// One message box case: the buttons and icon asked of QtDialogs, the Qt button the timer presses,
// the answer that press must give, and the Qt icon the box must show. name becomes the test's
// suffix, so it must be a valid gtest name of letters, digits and underscores.
struct BoxCase {
    const char* name;
    MessageButtons buttons;
    MessageIcon icon;
    QMessageBox::StandardButton pressed;
    MessageAnswer answer;
    QMessageBox::Icon shownIcon;
};

class QtMessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

// The real message box: plain text with CR LF shown as line breaks, the title, the
// icon and the buttons asked for, and the answer of the button pressed.
TEST_P(QtMessageBoxTest, ShowsTitleTextIconAndReturnsTheButtonPressed) {
    const BoxCase& box = GetParam();
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Queued with zero delay, this runs only after MessageBox below has opened its modal box and
    // entered its event loop; clicking box.pressed closes the box so MessageBox returns.
    // Everything seen is copied out first, because the box is gone once the call returns.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        title = shown->windowTitle();
        text = shown->text();
        format = shown->textFormat();
        icon = shown->icon();
        buttons = shown->standardButtons();
        shown->button(box.pressed)->click();
    });
    QtDialogs dialogs;
    const MessageAnswer answer =
        dialogs.MessageBox(nullptr, "Quillory Data Merge Module ",
                           "<b>EXTRACT</b> = C:\\A.txt\r\n\r\nRecord # 1", box.buttons, box.icon);
    EXPECT_EQ(answer, box.answer);
    EXPECT_EQ(title.toStdString(), "Quillory Data Merge Module ");
    // The CR LF pairs become LF, so "\r\n\r\n" turns into a blank line, and "<b>" stays as written
    // because the format checked next is plain text.
    EXPECT_EQ(text.toStdString(), "<b>EXTRACT</b> = C:\\A.txt\n\nRecord # 1");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, box.shownIcon);
    // YesNo must offer exactly Yes and No; every other case here offers only Ok.
    EXPECT_EQ(buttons, box.buttons == MessageButtons::YesNo
                           ? QMessageBox::Yes | QMessageBox::No
                           : QMessageBox::StandardButtons(QMessageBox::Ok));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBoxTest,
    ::testing::Values(BoxCase{"Error", MessageButtons::Ok, MessageIcon::Error, QMessageBox::Ok,
                              MessageAnswer::Ok, QMessageBox::Critical},
                      BoxCase{"Warning", MessageButtons::Ok, MessageIcon::Warning, QMessageBox::Ok,
                              MessageAnswer::Ok, QMessageBox::Warning},
                      BoxCase{"Plain", MessageButtons::Ok, MessageIcon::None, QMessageBox::Ok,
                              MessageAnswer::Ok, QMessageBox::NoIcon},
                      BoxCase{"QuestionYes", MessageButtons::YesNo, MessageIcon::Question,
                              QMessageBox::Yes, MessageAnswer::Yes, QMessageBox::Question},
                      BoxCase{"QuestionNo", MessageButtons::YesNo, MessageIcon::Question,
                              QMessageBox::No, MessageAnswer::No, QMessageBox::Question}),
    [](const ::testing::TestParamInfo<BoxCase>& test) { return test.param.name; });

TEST(QtProgressTest, ShowsTheRecordsConvertedAndReportsCancel) {
    QtDialogs dialogs;
    // The label carries markup characters to prove they are shown as written; 10 is the maximum
    // the bar starts with.
    auto progress = dialogs.OpenProgress(nullptr, "Converting <b>x</b>", 10);
    QProgressDialog* shown = nullptr;
    // The dialog is looked for among the top-level widgets rather than as the modal widget, since
    // OpenProgress returns without blocking; if more than one matches, the last one is kept.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget)) shown = dialog;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The label may quote an extract's name: as written, never as markup.
    const auto* label = shown->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("Converting <b>x</b>"));
    // Update returns true while the user has not cancelled, and sets the bar's value and maximum.
    EXPECT_TRUE(progress->Update(4, 10));
    EXPECT_EQ(shown->value(), 4);
    EXPECT_EQ(shown->maximum(), 10);
    // After cancel the next Update reports false, which is how a caller learns to stop converting.
    shown->cancel();
    EXPECT_FALSE(progress->Update(5, 10));
    progress.reset();
    // Destroying the progress object must leave no application override cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A value error quotes the extract line as read (at most its first 200 bytes); a long
// line is cut in the box all the same.
TEST(MessageTextTest, CutsOnlyOverlongLines) {
    const std::string huge(5'000'000, 'x');
    // With a limit of 12, the first line (10 characters) stays whole; the second, 'maps "' plus
    // five million x's, keeps its first 12 characters, six of them x's, and ends in '...'.
    const QString shown = MessageText("Record # 1\r\nmaps \"" + huge + "\"", 12);
    EXPECT_EQ(shown.toStdString(), "Record # 1\nmaps \"xxxxxx...");
    // Lines within the default limit are only converted from CR LF to LF, the trailing line end
    // included; empty input gives a null QString.
    EXPECT_EQ(MessageText("short\r\nlines\r\n"), QStringLiteral("short\nlines\n"));
    EXPECT_EQ(MessageText(""), QString());
}

// Turns a Qt path into the encoded byte string with native separators, the form QtDialogs takes
// and returns, so it can be compared with StartFolder directly.
std::string NativeName(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// A file dialog starts where the user's files are: the request's folder, else the folder of
// the last file chosen or remembered, else Documents (or home), never the working folder.
TEST(QtFileDialogTest, StartsWhereTheUsersFilesAre) {
    QTemporaryDir working;
    QTemporaryDir extracts;
    const QString previous = QDir::currentPath();
    // Started from a shortcut, the working folder is the program's own.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QtDialogs dialogs;
    EXPECT_EQ(dialogs.StartFolder({}), DefaultDocumentsFolder());
    EXPECT_NE(dialogs.StartFolder({}), NativeName(QCoreApplication::applicationDirPath()));
    QDir::setCurrent(working.path());
    EXPECT_NE(dialogs.StartFolder({}), NativeName(working.path()));

    const QString extract = extracts.filePath(QStringLiteral("W2.txt"));
    // Creating the file empty gives the dialog an existing file to select and accept.
    QFile(extract).open(QIODevice::WriteOnly);
    QString shownAt;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownAt = dialog->directory().absolutePath();
        dialog->selectFile(extract);
        // accept is called through the meta-object because it is a slot of the dialog; it closes
        // the dialog so OpenFile returns with the selected file.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<std::string> chosen = dialogs.OpenFile(nullptr, {});
    ASSERT_TRUE(chosen.has_value());
    // Both sides are made absolute before comparing, since DefaultDocumentsFolder gives encoded
    // native bytes and the dialog gives a Qt path.
    EXPECT_EQ(shownAt, QDir(QFile::decodeName(QByteArray::fromStdString(DefaultDocumentsFolder())))
                           .absolutePath());
    // Choosing a file moves the next start to that file's folder.
    EXPECT_EQ(dialogs.StartFolder({}), NativeName(extracts.path()));

    FileDialogRequest own;
    own.folder = NativeName(working.path());
    // A folder set in the request wins over the remembered one.
    EXPECT_EQ(dialogs.StartFolder(own), own.folder);
    // Remembering a file's path keeps its parent folder, which replaces the folder of the file
    // chosen above.
    dialogs.RememberFolderOf(NativeName(working.filePath(QStringLiteral("other.txt"))));
    EXPECT_EQ(dialogs.StartFolder({}), NativeName(working.path()));
    // Restores the working folder for the tests that follow.
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace ql::testing
