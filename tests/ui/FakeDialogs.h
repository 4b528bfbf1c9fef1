#pragma once
// A recording stand-in for the program's dialogs: every question is answered from a
// queue of next answers, nothing ever blocks.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>

#include "ui/Dialogs.h"

namespace ql::testing {

struct RecordedMessage {
    std::string title;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    bool hadParent = false;
};

class FakeDialogs : public IDialogs {
public:
    // Answers, used front first; without one a file dialog is cancelled and a
    // message box answered with its first button.
    void SetNextAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    void SetNextOpenFile(std::optional<std::string> file) { openFiles_.push_back(std::move(file)); }
    void SetNextSaveFile(std::optional<std::string> file) { saveFiles_.push_back(std::move(file)); }
    // Stands in for the printer-setup dialog; without it the dialog is cancelled.
    std::function<bool(QPrinter&)> onPrinterSetup;
    // The progress display reports a cancel once `done` reaches this.
    std::optional<std::size_t> cancelProgressAt;
    // Called on every progress update, before it is answered.
    std::function<void()> onProgressUpdate;

    std::vector<RecordedMessage> messages;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<QDialog*> modalWindows;
    std::vector<std::pair<std::size_t, std::size_t>> progressUpdates;
    std::vector<std::string> progressLabels;
    int progressWindows = 0;
    int printerSetups = 0;
    std::vector<std::string> proposedPrintFiles;
    // Whether the hourglass was up while the printer-setup dialog ran.
    bool busyCursorDuringPrinterSetup = false;
    int beeps = 0;

    std::optional<std::string> OpenFile(QWidget*, const FileDialogRequest& request) override {
        openRequests.push_back(request);
        return Next(openFiles_);
    }
    std::optional<std::string> SaveFile(QWidget*, const FileDialogRequest& request) override {
        saveRequests.push_back(request);
        return Next(saveFiles_);
    }
    void ProposePrintFile(const std::string& file) override { proposedPrintFiles.push_back(file); }
    bool PrinterSetup(QWidget*, QPrinter& printer) override {
        ++printerSetups;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyCursorDuringPrinterSetup = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        return onPrinterSetup ? onPrinterSetup(printer) : false;
    }
    MessageAnswer MessageBox(QWidget* parent, const std::string& title, const std::string& text,
                             MessageButtons buttons, MessageIcon icon) override {
        messages.push_back({title, text, buttons, icon, parent != nullptr});
        if (!answers_.empty()) {
            const MessageAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    void Beep() override { ++beeps; }
    void ShowModal(QDialog& dialog) override {
        modalWindows.push_back(&dialog);
        dialog.show();
    }
    std::unique_ptr<IProgressDisplay> OpenProgress(QWidget*, const std::string& label,
                                                   std::size_t) override {
        ++progressWindows;
        progressLabels.push_back(label);
        return std::make_unique<Progress>(*this);
    }

private:
    class Progress : public IProgressDisplay {
    public:
        explicit Progress(FakeDialogs& owner) : owner_(owner) {}
        bool Update(std::size_t done, std::size_t total) override {
            owner_.progressUpdates.emplace_back(done, total);
            if (owner_.onProgressUpdate) owner_.onProgressUpdate();
            return !(owner_.cancelProgressAt && done >= *owner_.cancelProgressAt);
        }
        void SetLabel(const std::string& label) override { owner_.progressLabels.push_back(label); }

    private:
        FakeDialogs& owner_;
    };

    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty()) return std::nullopt;
        std::optional<std::string> file = std::move(queue.front());
        queue.pop_front();
        return file;
    }

    std::deque<MessageAnswer> answers_;
    std::deque<std::optional<std::string>> openFiles_;
    std::deque<std::optional<std::string>> saveFiles_;
};

}  // namespace ql::testing
