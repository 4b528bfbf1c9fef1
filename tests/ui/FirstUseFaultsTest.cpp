// What a new user stumbled over: the exit status after fixing the extract in the window,
// files Qt would write on its own, keys that led nowhere, the progress window's text and
// a large window on a small screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QSettings>
#include <QTimer>
#include <QTreeView>

#include "Example1098E.h"
#include "FakeDialogs.h"
#include "FieldListView.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeReport.h"
#include "ui/uQLDataMergeTemplate.h"

namespace ql::testing {
namespace {

const std::string kGoodW2 = "FORM W-2\r\nKEY 063" + std::string(63, '0').replace(0, 1, "1") +
                            "\r\n{BEGIN DATA}\r\nMaria\r\n{END DATA}\r\n";
const std::string kBadW2 = "FORM W-9\r\n";

class FolderTest : public ::testing::Test {
protected:
    std::string Write(const char* name, const std::string& content) const {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return QFile::encodeName(path).toStdString();
    }
    bool Saved(const char* name) const {
        return QFile::exists(folder.filePath(QStringLiteral("2019DM_") + QString::fromLatin1(name)));
    }
    QTemporaryDir folder;
    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
};

// Started on a bad extract, the user fixes it and saves it from the window that stayed
// open: the calling program learns of the save. A later failure counts again.
TEST_F(FolderTest, TheExitStatusFollowsTheLastVerificationInTheWindow) {
    const std::string extract = Write("W2.txt", kBadW2);
    TForm1 form(dialogs, files, store);
    form.SetCommandLineArguments({extract});
    ASSERT_TRUE(form.ShowAtStartUp());
    ASSERT_EQ(form.ExitStatus(), kExitNotSaved);

    struct Step {
        const char* content;  // nullptr: the open dialog is cancelled
        MessageAnswer answer;
        int status;
    };
    const Step steps[] = {
        {nullptr, MessageAnswer::Yes, kExitNotSaved},   // no verification: unchanged
        {kGoodW2.c_str(), MessageAnswer::No, kExitNotSaved},  // verified, not saved
        {kGoodW2.c_str(), MessageAnswer::Yes, kExitSaved},
        {nullptr, MessageAnswer::Yes, kExitSaved},
        {kBadW2.c_str(), MessageAnswer::Yes, kExitNotSaved},
        {kGoodW2.c_str(), MessageAnswer::Yes, kExitSaved},
    };
    int index = 0;
    for (const Step& step : steps) {
        if (step.content != nullptr) {
            dialogs.SetNextOpenFile(Write("W2.txt", step.content));
            dialogs.SetNextAnswer(step.answer);
        } else {
            dialogs.SetNextOpenFile(std::nullopt);
        }
        form.bVerify->click();
        EXPECT_EQ(form.ExitStatus(), step.status) << "step " << index;
        ++index;
    }
    EXPECT_TRUE(Saved("W2.txt"));
    form.close();
}

// Without an extract named the window's own runs leave the status as it is.
TEST_F(FolderTest, WithoutAnExtractNamedTheStatusStaysSaved) {
    TForm1 form(dialogs, files, store);
    ASSERT_TRUE(form.ShowAtStartUp());
    dialogs.SetNextOpenFile(Write("W2.txt", kBadW2));
    form.bVerify->click();
    EXPECT_EQ(form.ExitStatus(), kExitSaved);
    form.close();
}

std::vector<std::string> Listing(const QString& root) {
    std::vector<std::string> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        entries.push_back(QDir(root).relativeFilePath(entry.filePath()).toStdString() + " " +
                          std::to_string(entry.size()) + " " +
                          entry.lastModified().toString(Qt::ISODateWithMs).toStdString());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The toolkit's user settings, where its file dialog keeps its history: a file in the
// configuration folder, or the registry on Windows.
QVariantMap ToolkitUserSettings() {
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    QVariantMap values;
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

// Qt's file dialog would keep its history in QtProject.conf in the configuration folder;
// the program lets it write only into a private folder that goes when the program ends.
TEST_F(FolderTest, TheFileDialogsWriteNothingIntoTheConfigurationFolder) {
    const QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    QFile::remove(config + QStringLiteral("/QtProject.conf"));
    const std::vector<std::string> before = Listing(config);
    // What another program left in the toolkit's user settings stays as it was.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .setValue(QStringLiteral("FileDialog/left by another program"), 7);
    const QVariantMap settingsBefore = ToolkitUserSettings();
    const std::string extract = Write("W2.txt", kGoodW2);
    std::string privateFolder;
    {
        const PrivateToolkitSettings toolkitSettings;
        privateFolder = toolkitSettings.Folder();
        QtDialogs real;
        for (const bool accept : {true, false}) {
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(extract)));
                QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
            });
            static_cast<void>(real.OpenFile(nullptr, {}));
        }
#ifndef Q_OS_WIN
        // The dialog did keep its history, where it harms nobody. (Windows keeps the
        // toolkit's settings in the registry, not in a file.)
        EXPECT_TRUE(QFile::exists(QFile::decodeName(QByteArray::fromStdString(privateFolder)) +
                                  QStringLiteral("/QtProject.conf")));
#endif
    }
    EXPECT_EQ(ToolkitUserSettings(), settingsBefore);
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).clear();
    QFile::remove(config + QStringLiteral("/QtProject.conf"));
    EXPECT_EQ(Listing(config), before);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(privateFolder))));
}

class KeyboardTest : public FolderTest {
protected:
    void ShowActive(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Tab leaves the problems table for the next control; the arrows still move in it.
TEST_F(KeyboardTest, TabLeavesTheProblemsTable) {
    TForm1 form(dialogs, files, store);
    const std::string extract =
        Write("E.txt", "FORM 1098-E\r\n" + std::string(kKey1098E) +
                           "\r\n{BEGIN DATA}\r\nA\r\n123-45-6789\r\n12.3.4\r\n{END DATA}\r\n");
    dialogs.SetNextOpenFile(extract);
    form.bCheck->click();
    TfmReport* report = form.ReportWindow();
    ASSERT_NE(report, nullptr);
    ShowActive(*report);
    report->tvProblems->setFocus();
    ASSERT_TRUE(report->tvProblems->hasFocus());
    QTest::keyClick(report->tvProblems, Qt::Key_Tab);
    EXPECT_FALSE(report->tvProblems->hasFocus());
    EXPECT_FALSE(report->tvProblems->tabKeyNavigation());
    report->close();
}

// Shift+F10 opens the field list's menu, as the Menu key and a right click do.
TEST_F(KeyboardTest, ShiftF10OpensTheFieldListsMenu) {
    TForm1 form(dialogs, files, store);
    ShowActive(form);
    form.coForm->setCurrentIndex(form.coForm->findText(QStringLiteral("W-2")));
    form.lvDestination->setFocus();
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const QAction* action : menu->actions()) shown << action->text();
        menu->close();
    });
    QTest::keyClick(form.lvDestination, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Check All"), QStringLiteral("Uncheck All")}));
    form.close();
}

// The template text has the focus when the viewer opens; Ctrl+End and Ctrl+Home go to
// its end and its start, and it stays unchanged.
TEST_F(KeyboardTest, CtrlEndAndCtrlHomeMoveThroughTheTemplate) {
    TForm1 form(dialogs, files, store);
    TfmTemplate viewer(form, dialogs, files);
    form.SetTemplateViewer(&viewer);
    ShowActive(form);
    form.coForm->setCurrentIndex(form.coForm->findText(QStringLiteral("W-2")));
    for (int row = 0; row < 40; ++row) SetFieldMark(form, row, true);
    form.bDisplay->click();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    EXPECT_EQ(viewer.focusWidget(), viewer.RzMemo1);
    const QString text = viewer.RzMemo1->toPlainText();
    QScrollBar* bar = viewer.RzMemo1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(viewer.RzMemo1, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(viewer.RzMemo1->textCursor().atEnd());
    EXPECT_GT(bar->value(), 0);
    EXPECT_LE(viewer.RzMemo1->cursorRect().bottom(), viewer.RzMemo1->viewport()->height());
    QTest::keyClick(viewer.RzMemo1, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(viewer.RzMemo1->textCursor().atStart());
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(viewer.RzMemo1, Qt::Key_X);
    EXPECT_EQ(viewer.RzMemo1->toPlainText(), text);
    viewer.close();
    form.close();
}

TEST(ProgressTextTest, CountsRecordsWithThousandsSeparators) {
    EXPECT_EQ(ProgressCountText(123456, 500000), "123,456 of 500,000 records");
    EXPECT_EQ(ProgressCountText(0, 999), "0 of 999 records");
    EXPECT_EQ(ProgressCountText(1000, 1000), "1,000 of 1,000 records");
    EXPECT_EQ(GroupedNumber(1234567890), "1,234,567,890");
}

// The progress window shows the count and is wide enough for its title.
TEST(ProgressTextTest, TheProgressWindowShowsTheCountUnderItsWholeTitle) {
    QtDialogs dialogs;
    auto progress = dialogs.OpenProgress(nullptr, "Converting the records of the data extract...", 500000);
    QProgressDialog* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible()) {
            shown = dialog;
        }
    }
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(progress->Update(123456, 500000));
    const auto* bar = shown->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("123,456 of 500,000 records"));
    const QFontMetrics metrics(shown->font());
    EXPECT_GT(shown->width(), metrics.horizontalAdvance(shown->windowTitle()) + 100);
    progress.reset();
}

TEST(PlacementTest, AWindowGoesInsideTheAvailableAreaTitleBarFirst) {
    struct Case {
        QSize frame;
        QRect available;
        QPoint place;
    };
    const Case cases[] = {
        {{686, 453}, {0, 0, 1280, 1024}, {297, 285}},     // centred
        {{686, 453}, {0, 30, 1280, 994}, {297, 300}},     // below a top panel
        {{1372, 906}, {0, 0, 1280, 800}, {0, 0}},         // larger than the screen
        {{700, 906}, {100, 20, 1180, 780}, {340, 20}},    // taller only
        {{1372, 300}, {-1280, 0, 1280, 800}, {-1280, 250}},  // a screen to the left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceInside(c.frame, c.available), c.place)
            << c.frame.width() << "x" << c.frame.height();
    }
}

// Under a window manager, on a screen smaller than the window at its scale (run with
// QT_SCALE_FACTOR=2 on 1280x800): the title bar lies inside the screen's available area.
TEST(HiDpiPlacementTest, TheMainWindowsTitleBarIsOnTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server with a window manager";
    }
    FakeDialogs dialogs;
    FileSystem files;
    TextDirectoryStore store;
    TForm1 form(dialogs, files, store);
    ASSERT_TRUE(form.ShowAtStartUp());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    // The manager frames the window in its own time.
    static_cast<void>(QTest::qWaitFor([&] { return form.frameGeometry() != form.geometry(); }, 3000));
    const QRect frame = form.frameGeometry();
    EXPECT_GE(frame.left(), available.left()) << "scale " << form.devicePixelRatio();
    EXPECT_GE(frame.top(), available.top()) << "scale " << form.devicePixelRatio();
    if (frame.width() <= available.width()) {
        EXPECT_LE(frame.right(), available.right());
    }
    if (frame.height() <= available.height()) {
        EXPECT_LE(frame.bottom(), available.bottom());
    }
    form.close();
}

}  // namespace
}  // namespace ql::testing
