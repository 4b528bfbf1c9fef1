// Verification runs on the worker thread: the window keeps handling events with the busy
// cursor up, holds back the user's input, shows progress with Cancel, and a run keeps
// the regional settings of its start.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FakeDialogs.h"
#include "extract/ImportFile.h"
#include "platform/FileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "ui/uQLDataMerge.h"

namespace ql::testing {
namespace {

// Holds the thread that reaches it until the test opens it (or, should a test go wrong,
// for ten seconds, so that it fails instead of hanging).
class Gate {
public:
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    void Open() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool Waiting() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waiting_ && !open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool waiting_ = false;
    bool open_ = false;
};

// The real files, as slow as the test wants: reading the extract and writing the import
// file each wait at a gate.
class GatedFileSystem : public IFileSystem {
public:
    Gate reads;
    Gate writes;

    std::string ReadWholeFile(const std::string& path) override {
        reads.Pass();
        return real_.ReadWholeFile(path);
    }
    bool IsExistingFile(const std::string& path) override { return real_.IsExistingFile(path); }
    void ReplaceFile(const std::string& path, std::string_view bytes) override {
        writes.Pass();
        real_.ReplaceFile(path, bytes);
    }

private:
    FileSystem real_;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the window looked like while a gate held the run.
struct Observation {
    int ticks = 0;
    int paintsBefore = 0;
    bool seen = false;
    bool busyCursor = false;
    bool running = false;
    bool repainted = false;
};

bool BusyCursorShown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

std::string Extract1098E() {
    return "FORM 1098-E\r\nKEY 0191000000000010010000\r\n{BEGIN DATA}\r\n"
           "FIRST RECIPIENT\r\n123-45-6789\r\n12.50\r\n"
           "SECOND RECIPIENT\r\n12-3456789\r\n7.25\r\n{END DATA}\r\n";
}

class BackgroundRunTest : public ::testing::Test {
protected:
    BackgroundRunTest() {
        form.installEventFilter(&counter);
        form.SetProgressDelay(0);
    }

    std::string WriteExtract(const std::string& content) {
        const QString path = folder.filePath(QStringLiteral("EXTRACT.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.data(), static_cast<qint64>(content.size()));
        return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
    }
    static bool Exists(const std::string& path) {
        return QFileInfo::exists(QFile::decodeName(path.c_str()));
    }

    // While `gate` holds the run: looks at the window, asks it to repaint, tries to start
    // a second run and to type into the form selector, then opens the gate.
    void WatchWhileHeld(Gate& gate, Observation& seen) {
        if (!gate.Waiting()) return;
        if (seen.ticks++ == 0) {
            seen.seen = true;
            seen.busyCursor = BusyCursorShown();
            seen.running = form.IsRunning();
            seen.paintsBefore = counter.paints;
            form.update();
            form.bVerify->click();
            QTest::keyClick(form.coForm, Qt::Key_X);
            QTest::mouseClick(form.bVerify, Qt::LeftButton);
        } else if (seen.ticks > 5) {
            seen.repainted = counter.paints > seen.paintsBefore;
            gate.Open();
        }
    }

    QTemporaryDir folder;
    FakeDialogs dialogs;
    GatedFileSystem files;
    TextDirectoryStore store;
    TForm1 form{dialogs, files, store};
    PaintCounter counter;
};

TEST_F(BackgroundRunTest, WindowRepaintsWithTheBusyCursorAndTakesNoInputWhileReadingAndSaving) {
    form.SetProgressDelay(60'000);
    form.show();
    const std::string extract = WriteExtract(Extract1098E());
    dialogs.SetNextOpenFile(extract);
    dialogs.SetNextAnswer(MessageAnswer::Yes);
    Observation reading;
    Observation saving;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        WatchWhileHeld(files.reads, reading);
        WatchWhileHeld(files.writes, saving);
    });
    probe.start(10);
    form.bVerify->click();
    probe.stop();

    for (const Observation* seen : {&reading, &saving}) {
        EXPECT_TRUE(seen->seen);
        EXPECT_TRUE(seen->busyCursor);
        EXPECT_TRUE(seen->running);
        EXPECT_TRUE(seen->repainted);
    }
    EXPECT_EQ(dialogs.openRequests.size(), 1u);  // no second run started
    EXPECT_EQ(form.coForm->currentText(), QStringLiteral("1098-E"));
    EXPECT_TRUE(Exists(ImportTargetFor(extract).fullName));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].title, "Successful Verification");
    EXPECT_EQ(dialogs.messages[1].title, "Data Extract Import Instructions");
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BackgroundRunTest, CommandLineModeShowsTheBusyCursorWhileItReads) {
    const std::string extract = WriteExtract(Extract1098E());
    form.SetCommandLineArguments({extract});
    files.writes.Open();
    Observation reading;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { WatchWhileHeld(files.reads, reading); });
    probe.start(10);
    EXPECT_FALSE(form.ShowAtStartUp());
    probe.stop();

    EXPECT_TRUE(reading.busyCursor);
    EXPECT_TRUE(Exists(ImportTargetFor(extract).fullName));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Data Extract Import Instructions");
}

TEST_F(BackgroundRunTest, ProgressShowsEachStepAndItsCancelStopsSilently) {
    const std::string extract = WriteExtract(Extract1098E());
    dialogs.cancelProgressAt = 0;
    // The read goes on once the Cancel has been answered.
    dialogs.onProgressUpdate = [this] { QTimer::singleShot(0, [this] { files.reads.Open(); }); };
    dialogs.SetNextOpenFile(extract);
    form.bVerify->click();

    EXPECT_EQ(dialogs.progressWindows, 1);
    ASSERT_FALSE(dialogs.progressLabels.empty());
    EXPECT_EQ(dialogs.progressLabels.front(), "Reading the data extract...");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_FALSE(Exists(ImportTargetFor(extract).fullName));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BackgroundRunTest, ALongRunThatGoesOnShowsItsSummaryAsUsual) {
    dialogs.onProgressUpdate = [this] { files.reads.Open(); };
    dialogs.SetNextOpenFile(WriteExtract(Extract1098E()));
    dialogs.SetNextAnswer(MessageAnswer::No);
    form.bVerify->click();

    EXPECT_EQ(dialogs.progressWindows, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Successful Verification");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The settings change to "," as decimal separator while the first run reads its extract:
// that run still converts "12.50" with ".", the next one rejects it.
TEST_F(BackgroundRunTest, SettingsChangedDuringARunApplyFromTheNextRun) {
    ValueContext current;
    form.SetValueContextSource([&current] { return current; });
    dialogs.onProgressUpdate = [&] {
        if (current.settings.decimalSeparator == ',') return;
        current.settings.decimalSeparator = ',';
        QEvent localeChange(QEvent::LocaleChange);
        QCoreApplication::sendEvent(&form, &localeChange);
        files.reads.Open();
    };
    const std::string extract = WriteExtract(Extract1098E());
    dialogs.SetNextOpenFile(extract);
    dialogs.SetNextAnswer(MessageAnswer::No);
    form.bVerify->click();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Successful Verification");
    EXPECT_NE(dialogs.messages[0].text.find("RECORDS: 2"), std::string::npos);
    EXPECT_EQ(form.Run().Context().settings.decimalSeparator, '.');

    dialogs.SetNextOpenFile(extract);
    form.bVerify->click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Error);
    EXPECT_NE(dialogs.messages[1].text.find("invalid currency value \"12.50\""), std::string::npos);
    EXPECT_EQ(form.Run().Context().settings.decimalSeparator, ',');
}

}  // namespace
}  // namespace ql::testing
