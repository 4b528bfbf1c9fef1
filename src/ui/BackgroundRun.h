#pragma once
// Runs a verification's work on a worker thread while the window's thread goes on
// handling events: the busy cursor stays up, the windows repaint, the user's input to
// the blocked window is held back, and after a short delay a progress window with
// Cancel shows how far the work has come. Failures of the work are thrown again on
// the window's thread, where the failure display shows them.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <QElapsedTimer>

#include "extract/Ports.h"

class QWidget;

namespace ql {

class IDialogs;
class IProgressDisplay;

class BackgroundRun final : public IVerificationFeedback {
public:
    using Work = std::function<void(IVerificationFeedback&)>;

    // `window`: the window whose input is held back and that owns the progress window.
    BackgroundRun(IDialogs& dialogs, QWidget* window, int progressDelayMs);
    ~BackgroundRun() override;
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Runs `work` on a worker thread and returns once it has ended, throwing its failure.
    void Run(const Work& work);
    // The instructions the work asked to show, for the window's thread to show now.
    std::optional<std::pair<std::string, std::string>> TakeInstructions();

    // IVerificationFeedback, called on the worker thread.
    void EnterStep(Step step) override;
    bool ReportProgress(std::size_t done, std::size_t total) override;
    void ShowImportInstructions(const std::string& caption, const std::string& text) override;

    // The text the progress window shows during a step.
    static std::string StepLabel(Step step);

private:
    void ShowProgress();

    IDialogs& dialogs_;
    QWidget* window_;
    int progressDelayMs_;
    QElapsedTimer clock_;
    std::unique_ptr<IProgressDisplay> progress_;
    Step shownStep_ = Step::Reading;

    std::atomic<Step> step_{Step::Reading};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex instructionsMutex_;
    std::optional<std::pair<std::string, std::string>> instructions_;
};

}  // namespace ql
