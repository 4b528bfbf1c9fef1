/*
 * Runs a piece of work on a worker thread while the window's thread waits in a nested event loop,
 * so the window still handles its events but drops the user's input. Run sets a busy cursor,
 * installs InputHold, starts a 50 ms timer that calls ShowProgress, and leaves the loop when the
 * worker posts quit. The work reports through EnterStep and ReportProgress, which the timer reads;
 * a Cancel in the progress window reaches the work as false from ReportProgress. An exception from
 * the work is carried back and rethrown by Run.
 */
#include "ui/BackgroundRun.h"

#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"

namespace ql {
namespace {

constexpr int kPollIntervalMs = 50;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        // Close is held too, so the window cannot be closed while the work runs.
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Holds back the user's input to one window (and its controls) while it is installed:
// no handler of that window may start while a run is under way.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* window) : window_(window) {
        if (window_ != nullptr) QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHold() override {
        if (window_ != nullptr) QCoreApplication::instance()->removeEventFilter(this);
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    // Installed on the application, this filter sees events for every widget; returning true drops
    // user input aimed at any widget whose top-level window is the held one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsUserInput(event->type()) || !watched->isWidgetType()) return false;
        return static_cast<QWidget*>(watched)->window() == window_;
    }

private:
    QWidget* window_;
};

}  // namespace

BackgroundRun::BackgroundRun(IDialogs& dialogs, QWidget* window, int progressDelayMs)
    : dialogs_(dialogs), window_(window), progressDelayMs_(progressDelayMs) {}

BackgroundRun::~BackgroundRun() = default;

std::string BackgroundRun::StepLabel(Step step) {
    switch (step) {
        case Step::Reading:
            return "Reading the data extract...";
        case Step::Checking:
            return "Checking the data extract...";
        case Step::Converting:
            return "Converting the records of the data extract...";
        case Step::Saving:
            return "Saving the import file...";
    }
    return {};
}

void BackgroundRun::Run(const Work& work) {
    const BusyCursor busy;
    const InputHold hold(window_);
    cancelled_ = false;
    done_ = 0;
    total_ = 0;
    clock_.start();

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this] { ShowProgress(); });
    poll.start(kPollIntervalMs);

    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so quit runs on the loop's own thread; it is posted after a failure too, so the
        // loop always ends.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // failure is read only after join, once the worker has finished writing it.
    worker.join();
    poll.stop();
    // Closes the progress window before a failure is rethrown; the cursor and the input hold end
    // with their destructors either way.
    progress_.reset();
    if (failure) std::rethrow_exception(failure);
}

// On the window's thread: opens the progress window once the run has gone on for a
// while, keeps it current and passes a Cancel on to the worker.
void BackgroundRun::ShowProgress() {
    const Step step = step_;
    if (!progress_) {
        // A run shorter than progressDelayMs_ never opens a progress window.
        if (clock_.elapsed() < progressDelayMs_) return;
        progress_ = dialogs_.OpenProgress(window_, StepLabel(step), total_);
        shownStep_ = step;
    } else if (step != shownStep_) {
        progress_->SetLabel(StepLabel(step));
        shownStep_ = step;
    }
    if (!progress_->Update(done_, total_)) cancelled_ = true;
}

std::optional<std::pair<std::string, std::string>> BackgroundRun::TakeInstructions() {
    const std::lock_guard<std::mutex> lock(instructionsMutex_);
    // Leaves the slot empty, so each pair is taken once; a second ShowImportInstructions before it
    // is taken replaces the first.
    return std::exchange(instructions_, std::nullopt);
}

void BackgroundRun::EnterStep(Step step) {
    done_ = 0;
    total_ = 0;
    step_ = step;
}

bool BackgroundRun::ReportProgress(std::size_t done, std::size_t total) {
    total_ = total;
    done_ = done;
    return !cancelled_;
}

void BackgroundRun::ShowImportInstructions(const std::string& caption, const std::string& text) {
    const std::lock_guard<std::mutex> lock(instructionsMutex_);
    instructions_.emplace(caption, text);
}

}  // namespace ql
