/*
 * Turns exceptions that escape an operation into the failure message box. RunHandler wraps event
 * handlers, and FailureMessageOf maps a caught exception to its text or to nothing for a silent
 * abort.
 */
#include "ui/FailureDisplay.h"

#include <new>

#include "extract/Failure.h"
#include "ui/Dialogs.h"

namespace ql {

void ShowFailureDisplay(IDialogs& dialogs, QWidget* parent, std::string_view message) {
    dialogs.MessageBox(parent, std::string(kApplicationTitle), FailureDisplayText(message),
                       MessageButtons::Ok, MessageIcon::Error);
}

// A SilentAbort gives false and leaves message untouched. what() is copied inside its own try
// because building the string can itself throw.
bool FailureMessageOf(const std::exception_ptr& failure, std::string& message) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const SilentAbort&) {
        return false;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        try {
            message = e.what();
        } catch (...) {
            message = "Out of memory";
        }
    } catch (...) {
        message = "Unexpected failure";
    }
    return true;
}

void RunHandler(IDialogs& dialogs, QWidget* parent, const std::function<void()>& handler) noexcept {
    try {
        handler();
        return;
    } catch (...) {
        std::string message;
        // A silent abort shows nothing. A failure while showing the box is swallowed, because the
        // function is noexcept.
        if (!FailureMessageOf(std::current_exception(), message)) return;
        try {
            ShowFailureDisplay(dialogs, parent, message);
        } catch (...) {
            // Nothing is left to show it with (out of memory while showing).
        }
    }
}

}  // namespace ql
