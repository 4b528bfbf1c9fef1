/*
 * Wraps Qt's file dialogs, printer setup, message boxes and progress dialog behind IDialogs. On
 * the way in, the program's byte strings become Qt text; on the way out, Qt paths become native
 * byte file names. QtDialogs keeps two pieces of state between calls. One is the folder of the
 * last chosen or remembered file, which StartFolder offers to the next file dialog. The other is a
 * proposed print file that only the next PrinterSetup uses. QtProgressDisplay owns a modal
 * progress dialog whose bar shows record counts, and PrivateToolkitSettings redirects the
 * toolkit's user settings for as long as it lives.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSettings>
#include <QFontMetrics>
#include <QStringList>

#include "ui/FailureDisplay.h"
#include "ui/QtText.h"
#include "ui/TopMostDialogs.h"

namespace ql {
namespace {

// Each filter is converted to display text one by one, in the request's order.
QStringList NameFilters(const std::vector<std::string>& filters) {
    QStringList list;
    for (const std::string& filter : filters) list << DisplayText(filter);
    return list;
}

// MessageIcon::None falls out of the switch to Qt's NoIcon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Owns its QProgressDialog by value, so the window goes when the display is destroyed. The
// constructor pushes an arrow override cursor and the destructor pops it, so the two stay paired
// for the display's lifetime.
class QtProgressDisplay : public IProgressDisplay {
public:
    // The dialog's range starts as 0 to the clamped total. With a total of 0 both ends are 0,
    // which Qt's progress dialog shows as a busy bar.
    QtProgressDisplay(QWidget* parent, const std::string& label, std::size_t total)
        : dialog_(DisplayText(label), QObject::tr("Cancel"), 0, Clamp(total), parent) {
        dialog_.setWindowTitle(DisplayText(kApplicationTitle));
        // The bar tells how many records of how many, not a percentage.
        auto* bar = new QProgressBar(&dialog_);
        bar->setTextVisible(true);
        bar->setAlignment(Qt::AlignCenter);
        dialog_.setBar(bar);
        bar_ = bar;
        // Set after the title, because the width is measured from the title text.
        dialog_.setMinimumWidth(WidthForTitle(dialog_.windowTitle()));
        // The label may quote an extract's name: shown as written, never as markup.
        auto* plainLabel = new QLabel(&dialog_);
        plainLabel->setTextFormat(Qt::PlainText);
        dialog_.setLabel(plainLabel);
        dialog_.setLabelText(DisplayText(label));
        dialog_.setWindowModality(Qt::ApplicationModal);
        // A minimum duration of 0 shows the dialog at once instead of after Qt's own waiting time.
        dialog_.setMinimumDuration(0);
        // With auto close and auto reset off, reaching the maximum neither hides nor resets the
        // dialog, so the last count stays shown and a Cancel stays recorded.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // The run's hourglass gives way to the normal cursor over the Cancel button.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog_.show();
    }
    // Pops only the arrow cursor pushed in the constructor, leaving any override the caller set
    // underneath.
    ~QtProgressDisplay() override { QGuiApplication::restoreOverrideCursor(); }
    QtProgressDisplay(const QtProgressDisplay&) = delete;
    QtProgressDisplay& operator=(const QtProgressDisplay&) = delete;

    // A total of 0 clears the bar's text, so the busy bar shows no count; 1234 of 5000 reads
    // "1,234 of 5,000 records". The result is false once Cancel was pressed.
    bool Update(std::size_t done, std::size_t total) override {
        bar_->setFormat(total == 0 ? QString()
                                   : QString::fromStdString(ProgressCountText(done, total)));
        dialog_.setMaximum(Clamp(total));
        dialog_.setValue(Clamp(done));
        return !dialog_.wasCanceled();
    }
    void SetLabel(const std::string& label) override { dialog_.setLabelText(DisplayText(label)); }

private:
    // QProgressDialog takes int, so counts above the largest int are held at it: 3,000,000,000
    // becomes 2,147,483,647 instead of turning negative.
    static int Clamp(std::size_t n) { return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n); }

    // Room for the title in the title bar beside its buttons, whatever the font.
    static int WidthForTitle(const QString& title) {
        // Measured in the font Qt uses for subwindow title bars. A title 200 pixels wide asks for
        // 200 * 5 / 4 + 160 = 410 pixels, in integer arithmetic.
        const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
        constexpr int kTitleBarButtons = 160;
        return metrics.horizontalAdvance(title) * 5 / 4 + kTitleBarButtons;
    }

    QProgressDialog dialog_;
    QProgressBar* bar_ = nullptr;
};

// The folder part of a native file name, "" when it has none.
std::string FolderOf(const std::string& file) {
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(file)));
    // A name ending in a separator has no file name part and yields "". Otherwise a relative name
    // is made absolute against the working folder before it is turned back into native bytes.
    return info.fileName().isEmpty() || info.path().isEmpty() ? std::string()
                                                               : NativeFileSpec(info.absolutePath());
}

}  // namespace

std::string GroupedNumber(std::size_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right end, so the positions still to visit stay valid. "1234567" gets
    // a comma before index 4, then before index 1, giving "1,234,567"; 999 gets none and 1000
    // becomes "1,000".
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string ProgressCountText(std::size_t done, std::size_t total) {
    return GroupedNumber(done) + " of " + GroupedNumber(total) + " records";
}

namespace {

// The toolkit's own user settings, which its file dialog writes with the native format.
constexpr QLatin1StringView kToolkitOrganization("QtProject");

}  // namespace

// On Windows the toolkit's user settings are copied first so the destructor can put them back. If
// the private folder could not be created, the settings paths are left where they were.
PrivateToolkitSettings::PrivateToolkitSettings() {
#ifdef _WIN32
    const QSettings settings(QSettings::UserScope, kToolkitOrganization);
    for (const QString& key : settings.allKeys()) registryBefore_.insert(key, settings.value(key));
#endif
    if (!folder_.isValid()) return;
    // Both formats point at the private folder, so a file dialog writing either one writes there.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, folder_.path());
    }
}

// Back to the user's folder, which is where Qt keeps its user settings on X11 and Wayland
// (a later dialog must not bring the removed folder back).
PrivateToolkitSettings::~PrivateToolkitSettings() {
#ifdef _WIN32
    QSettings settings(QSettings::UserScope, kToolkitOrganization);
    // Everything the toolkit wrote while this object lived is cleared, then each saved key is
    // written back, so the user-scope settings end as they began.
    settings.clear();
    for (auto entry = registryBefore_.cbegin(); entry != registryBefore_.cend(); ++entry)
        settings.setValue(entry.key(), entry.value());
#endif
#if !defined(_WIN32) && !defined(__APPLE__)
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, user);
    }
#endif
}

// Empty when the private folder could not be created.
std::string PrivateToolkitSettings::Folder() const {
    return folder_.isValid() ? NativeFileSpec(folder_.path()) : std::string();
}

std::string DefaultDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents is used only when Qt names a location and it exists as a folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return NativeFileSpec(documents);
    return NativeFileSpec(QDir::homePath());
}

// The request's folder wins, then the remembered one, then the default. A request with no folder,
// made before any file was chosen, starts in Documents.
std::string QtDialogs::StartFolder(const FileDialogRequest& request) const {
    if (!request.folder.empty()) return request.folder;
    if (!lastFolder_.empty()) return lastFolder_;
    return DefaultDocumentsFolder();
}

void QtDialogs::RememberFolderOf(const std::string& file) {
    // A file whose folder cannot be told keeps the folder remembered before, instead of clearing
    // it.
    const std::string folder = FolderOf(file);
    if (!folder.empty()) lastFolder_ = folder;
}

std::optional<std::string> QtDialogs::RunFileDialog(QFileDialog& dialog,
                                                    const FileDialogRequest& request) {
    // An empty title keeps the dialog's own title. Filters, suffix and start folder are set on
    // each call from the request alone.
    if (!request.title.empty()) dialog.setWindowTitle(DisplayText(request.title));
    dialog.setNameFilters(NameFilters(request.filters));
    dialog.setDefaultSuffix(DisplayText(request.defaultSuffix));
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(StartFolder(request))));
    if (!request.proposedName.empty()) dialog.selectFile(DisplayText(request.proposedName));
    // Cancel, or an accepted dialog with no selection, returns nothing and leaves the remembered
    // folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Only the first selected file is used. Its folder becomes the start of the next dialog that
    // has no folder of its own.
    const std::string chosen = NativeFileSpec(dialog.selectedFiles().constFirst());
    RememberFolderOf(chosen);
    return chosen;
}

std::optional<std::string> QtDialogs::OpenFile(QWidget* parent, const FileDialogRequest& request) {
    TTopMostOpenDialog dialog(parent);
    return RunFileDialog(dialog, request);
}

std::optional<std::string> QtDialogs::SaveFile(QWidget* parent, const FileDialogRequest& request) {
    TTopMostSaveDialog dialog(parent);
    return RunFileDialog(dialog, request);
}

bool QtDialogs::PrinterSetup(QWidget* parent, QPrinter& printer) {
    // Finding the printers may take a while (under the caller's busy cursor); the
    // user then works the dialog with the normal cursor.
    TTopMostPrinterSetupDialog dialog(&printer, parent);
    // The dialog's field for a print to a file (on X11 and Wayland).
    if (auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        fileName != nullptr && !printFile_.empty()) {
        fileName->setText(QFile::decodeName(QByteArray::fromStdString(printFile_)));
    }
    // Cleared whether or not the dialog had the field, so a proposal applies to one printer-setup
    // dialog only.
    printFile_.clear();
    // Pushed on top of the caller's busy cursor and popped right after exec, so the busy cursor is
    // back once the dialog closes.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QGuiApplication::restoreOverrideCursor();
    return accepted;
}

MessageAnswer QtDialogs::MessageBox(QWidget* parent, const std::string& title,
                                    const std::string& text, MessageButtons buttons,
                                    MessageIcon icon) {
    const auto standardButtons = buttons == MessageButtons::YesNo
                                     ? QMessageBox::Yes | QMessageBox::No
                                     : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(BoxIcon(icon), DisplayText(title), MessageText(text), standardButtons, parent);
    // Plain text, so angle brackets or ampersands in a quoted extract line show as written.
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes; Escape or closing the box answers No.
    if (buttons == MessageButtons::YesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        default:
            break;
    }
    // Any other result maps to No for a Yes/No box and to Ok for an Ok box.
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

void QtDialogs::Beep() {
    QApplication::beep();
}

void QtDialogs::ShowModal(QDialog& dialog) {
    dialog.exec();
}

std::unique_ptr<IProgressDisplay> QtDialogs::OpenProgress(QWidget* parent, const std::string& label,
                                                          std::size_t total) {
    // The dialog is already showing when this returns. The caller owns it and closes it by
    // destroying it.
    return std::make_unique<QtProgressDisplay>(parent, label, total);
}

}  // namespace ql
