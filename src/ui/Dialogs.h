#pragma once
// Every modal window the program opens goes through IDialogs: the program uses
// QtDialogs, tests a recording fake that answers without blocking.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QVariantMap>

class QDialog;
class QFileDialog;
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
    std::string folder;                // where the dialog starts; empty: see QtDialogs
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
    // The file the next printer-setup dialog proposes when the user prints to a file
    // (local 8-bit bytes, native separators); otherwise the job's name in the working folder.
    virtual void ProposePrintFile(const std::string& /*file*/) {}
    // Title and text are local 8-bit bytes; line breaks are CR LF pairs.
    virtual MessageAnswer MessageBox(QWidget* parent, const std::string& title,
                                     const std::string& text, MessageButtons buttons,
                                     MessageIcon icon) = 0;
    virtual void Beep() = 0;
    // Shows a window modally and returns when it is closed.
    virtual void ShowModal(QDialog& dialog) = 0;
    // A file the user works with (an extract given on the command line): the next file
    // dialog without a folder of its own starts in its folder.
    virtual void RememberFolderOf(const std::string& /*file*/) {}
    virtual std::unique_ptr<IProgressDisplay> OpenProgress(QWidget* parent,
                                                           const std::string& label,
                                                           std::size_t total) = 0;
};

// The standard dialogs and message boxes of Qt. A file dialog starts in the request's
// folder, else in the folder of the last file chosen or remembered since the program
// started, else in the user's Documents folder (the home folder where there is none):
// never in the working folder, which is the program's own when it was started from a
// shortcut. Nothing is written to remember it.
class QtDialogs : public IDialogs {
public:
    std::optional<std::string> OpenFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(QWidget* parent, const FileDialogRequest& request) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
    void ProposePrintFile(const std::string& file) override { printFile_ = file; }
    MessageAnswer MessageBox(QWidget* parent, const std::string& title, const std::string& text,
                             MessageButtons buttons, MessageIcon icon) override;
    void Beep() override;
    void ShowModal(QDialog& dialog) override;
    void RememberFolderOf(const std::string& file) override;
    std::unique_ptr<IProgressDisplay> OpenProgress(QWidget* parent, const std::string& label,
                                                   std::size_t total) override;

    // Where the next dialog of `request` starts.
    std::string StartFolder(const FileDialogRequest& request) const;

private:
    std::optional<std::string> RunFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

    std::string lastFolder_;  // empty until a file was chosen or remembered
    std::string printFile_;   // for the next printer-setup dialog only
};

// Qt's own file dialog keeps its history in the user's settings ("QtProject"); while
// this object lives the toolkit's user settings go to a private folder of its own,
// removed with it, so that the program writes nothing the user did not save. Where they
// live in the registry (Windows), what was there is put back as it was instead.
class PrivateToolkitSettings {
public:
    PrivateToolkitSettings();
    ~PrivateToolkitSettings();
    PrivateToolkitSettings(const PrivateToolkitSettings&) = delete;
    PrivateToolkitSettings& operator=(const PrivateToolkitSettings&) = delete;
    std::string Folder() const;

private:
    QTemporaryDir folder_;
    QVariantMap registryBefore_;  // the toolkit's user settings at the start (Windows)
};

// "1,234,567": a count as the windows show it.
std::string GroupedNumber(std::size_t number);
// "123,456 of 500,000 records": the progress window's bar.
std::string ProgressCountText(std::size_t done, std::size_t total);

// The user's Documents folder, else the home folder.
std::string DefaultDocumentsFolder();

}  // namespace ql
