#pragma once
// The failure display: the one message box that shows every failure no operation
// handled. Event handlers run through RunHandler, so no exception reaches Qt.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace ql {

class IDialogs;

// The program's title, with its trailing blank; also the failure display's title.
inline constexpr std::string_view kApplicationTitle = "Quillory Data Merge Module ";

// Shows `message` (a "." appended where due) with the error icon and an OK button.
void ShowFailureDisplay(IDialogs& dialogs, QWidget* parent, std::string_view message);

// The message for a caught exception; nothing for a silent abort.
bool FailureMessageOf(const std::exception_ptr& failure, std::string& message) noexcept;

// Runs an event handler; a failure that escapes it reaches the failure display.
void RunHandler(IDialogs& dialogs, QWidget* parent, const std::function<void()>& handler) noexcept;

}  // namespace ql
