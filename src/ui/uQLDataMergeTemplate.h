#pragma once
// TfmTemplate: the template viewer. Shows a data extract template read-only and
// prints it, saves it as a text file, or saves the empty sheet of the same fields.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace ql {

class IDialogs;
class IFileSystem;
class TAutoSize;

class TfmTemplate : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` gives the viewer its size at creation and its place at every show.
    TfmTemplate(QWidget& mainWindow, IDialogs& dialogs, IFileSystem& files);
    ~TfmTemplate() override;

    // Replaces the text with these lines.
    void SetTemplateLines(std::vector<std::string> lines);
    // The form and its checked fields' entries (code, then caption) in catalogue order:
    // what Save as Spreadsheet writes.
    void SetSheetFields(std::string formName, std::vector<std::string> checkedEntries);
    const std::vector<std::string>& TemplateLines() const { return FLines; }

    void FormCreate();
    void FormShow();
    void bPrintClick();
    void bSaveClick();
    void bSaveSheetClick();
    void bCloseClick();

    // Writes the lines to a printer that is set up already.
    void PrintTemplate(QPrinter& printer);

    QPlainTextEdit* RzMemo1 = nullptr;
    QFrame* RzPanel1 = nullptr;
    QPushButton* bPrint = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bSaveSheet = nullptr;
    QPushButton* bClose = nullptr;
    TAutoSize* AutoSize1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    std::string FirstLine() const;
    QString PrintJobTitle() const;
    void Guarded(void (TfmTemplate::*handler)());

    QWidget& FMainWindow;
    IDialogs& FDialogs;
    IFileSystem& FFiles;
    std::vector<std::string> FLines;
    std::string FFormName;
    std::vector<std::string> FCheckedEntries;
    bool FShownBefore = false;
    // Created at the first print; keeps the user's printer settings for the next job.
    std::unique_ptr<QPrinter> FPrinter;
};

}  // namespace ql
