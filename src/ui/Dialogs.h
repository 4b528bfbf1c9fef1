#pragma once
// Every modal window the program opens goes through IDialogs: the program uses
// QtDialogs, tests a recording fake that answers without blocking.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace ql {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Warning, Question, Error };
enum class MessageAnswer { Ok, Yes, No };

struct FileDialogRequest {
    std::string title;                 // empty: the dialog's own title
    std::vector<std::string> filters;  // "Text files (*.txt)", the first one in force
    std::string defaultSuffix;         // appended to a name typed without one
    std::string proposedName;          // file name offered at start (save only)
};

// A progress window for a long run.
class IProgressDisplay {
public:
    virtual ~IProgressDisplay() = default;
    // Shows `done` of `total` (a busy bar when `total` is 0); false once the user cancelled.
    virtual bool Update(std::size_t done, std::size_t total) = 0;
    virtual void SetLabel(const std::string& label) = 0;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The chosen file as local 8-bit bytes with native separators; nothing when cancelled.
    virtual std::optional<std::string> OpenFile(QWidget* parent,
                                                const FileDialogRequest& request) = 0;
    // As OpenFile; an existing file is replaced only after the user confirmed it.
    virtual std::optional<std::string> SaveFile(QWidget* parent,
                                                const FileDialogRequest& request) = 0;
    // Printer and settings for the next print job; false when cancelled.
    virtual bool PrinterSetup(QWidget* parent, QPrinter& printer) = 0;
    // Title and text are local 8-bit bytes; line breaks are CR LF pairs.
    virtual MessageAnswer MessageBox(QWidget* parent, const std::string& title,
                                     const std::string& text, MessageButtons buttons,
                                     MessageIcon icon) = 0;
    virtual void Beep() = 0;
    // Shows a window modally and returns when it is closed.
    virtual void ShowModal(QDialog& dialog) = 0;
    virtual std::unique_ptr<IProgressDisplay> OpenProgress(QWidget* parent,
                                                           const std::string& label,
                                                           std::size_t total) = 0;
};

// The standard dialogs and message boxes of Qt.
class QtDialogs : public IDialogs {
public:
    std::optional<std::string> OpenFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(QWidget* parent, const FileDialogRequest& request) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
    MessageAnswer MessageBox(QWidget* parent, const std::string& title, const std::string& text,
                             MessageButtons buttons, MessageIcon icon) override;
    void Beep() override;
    void ShowModal(QDialog& dialog) override;
    std::unique_ptr<IProgressDisplay> OpenProgress(QWidget* parent, const std::string& label,
                                                   std::size_t total) override;
};

}  // namespace ql
