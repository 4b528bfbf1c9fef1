#pragma once
// TForm1: the main window. The user chooses a form, checks the fields to supply,
// displays the data extract template or verifies a data extract.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QWidget>

#include "extract/ExtractVerifier.h"
#include "extract/Ports.h"
#include "extract/Template.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ql {

class IDialogs;
class IProgressDisplay;
class TAutoSize;
class TfmTemplate;

// The exit status a program that started this one with an extract's name receives.
inline constexpr int kExitSaved = 0;          // import file saved (or no extract named)
inline constexpr int kExitNotSaved = 1;       // the verification failed or was cancelled
inline constexpr int kExitNoSuchExtract = 2;  // the named extract does not exist

class TForm1 : public QWidget, public IFormFieldList, public IVerificationFeedback {
    Q_OBJECT
public:
    TForm1(IDialogs& dialogs, IFileSystem& files, ITextDirectoryStore& store,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The viewer that Display Template fills and shows.
    void SetTemplateViewer(TfmTemplate* viewer) { FTemplateViewer = viewer; }
    // The program's arguments after its name, as local 8-bit bytes.
    void SetCommandLineArguments(std::vector<std::string> arguments);
    // Runs the command-line mode, then shows the window centred on the screen unless
    // that mode finished the run. False when the program is to end at once.
    bool ShowAtStartUp();
    // How the command-line mode ended: kExitSaved, kExitNotSaved or kExitNoSuchExtract.
    int ExitStatus() const { return FExitStatus; }

    // Event handlers.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void coFormChange();
    void lvDestinationCheckStateChange(QTreeWidgetItem* item);
    void lvDestinationSelectItem(QTreeWidgetItem* item, bool selected);
    void bDisplayClick();
    void bVerifyClick();

    void SetExtractFile(const std::string& fileSpec);
    void LoadFieldList() override;
    void ShowFieldTypeHint(QTreeWidgetItem* item);
    std::int32_t CountCheckedFields() const;

    // IFormFieldList
    void SetFormSelectorText(const std::string& text) override;
    int FieldItemCount() const override;
    std::string FieldItemCaption(int index) const override;
    char FieldItemTypeCode(int index) const override;
    void CheckFieldItem(int index) override;

    // IVerificationFeedback
    void BeginBusy() override;
    void EndBusy() override;
    bool ReportProgress(std::size_t done, std::size_t total) override;
    void ShowImportInstructions(const std::string& caption, const std::string& text) override;

    TExtractVerifier& Verifier() { return FVerifier; }
    // Selector position (0..32) of the chosen form; -1 when the text names none.
    int SelectedFormPosition() const;
    // How long a run goes on before its progress is shown.
    void SetProgressDelay(int milliseconds) { FProgressDelayMs = milliseconds; }

    QPushButton* bDisplay = nullptr;
    QComboBox* coForm = nullptr;
    TAutoSize* AutoSize1 = nullptr;
    QTreeWidget* lvDestination = nullptr;
    QLabel* TypeStatus = nullptr;
    QPushButton* bVerify = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void CreateFieldListActions();
    void SetAllCheckMarks(Qt::CheckState state);
    void ConnectHandlers();
    void Guarded(const std::function<void()>& handler);
    void OnItemChanged(QTreeWidgetItem* item);
    void SyncSelectorEntry();
    QWidget* MessageParent();
    void RunVerification();
    std::vector<TemplateItem> TemplateItems() const;
    std::string MissingExtractMessage(const std::string& programName) const;

    IDialogs& FDialogs;
    IFileSystem& FFiles;
    TExtractVerifier FVerifier;
    TfmTemplate* FTemplateViewer = nullptr;
    std::vector<std::string> FArguments;
    // The captions of the listed fields, byte for byte.
    std::vector<std::string> FFieldCaptions;
    bool FCloseAtStartUp = false;
    int FExitStatus = kExitSaved;
    bool FLoadingFieldList = false;

    int FBusyDepth = 0;
    int FProgressDelayMs = 500;
    QElapsedTimer FBusyClock;
    QElapsedTimer FProgressClock;
    std::unique_ptr<IProgressDisplay> FProgress;
};

}  // namespace ql
