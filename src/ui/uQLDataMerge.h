#pragma once
// TForm1: the main window. The user chooses a form, checks the fields to supply,
// displays the data extract template or verifies a data extract.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "extract/Ports.h"
#include "extract/Template.h"
#include "extract/VerificationRun.h"
#include "sheets/SheetRun.h"
#include "values/FieldTypes.h"

class QComboBox;
class QLabel;
class QPushButton;
class QModelIndex;
class QTreeView;

namespace ql {

class FieldListItemModel;
class IDialogs;
class TAutoSize;
class TfmColumnMapping;
class TfmReport;
class TfmTemplate;

// The exit status a program that started this one with an extract's name receives.
inline constexpr int kExitSaved = 0;          // import file saved (or no extract named)
inline constexpr int kExitNotSaved = 1;       // the verification failed or was cancelled
inline constexpr int kExitNoSuchExtract = 2;  // the named extract does not exist

// Where a window of `frame`'s outer size goes: centred in `available`, but never with its
// top or left edge (its title bar) outside it, however large it is.
QPoint PlaceInside(const QSize& frame, const QRect& available);

// The window shows the run's form choice and field list; every verification goes
// through the run, on a worker thread.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Where each run takes its regional settings and current year from.
    using ValueContextSource = std::function<ValueContext()>;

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
    // `row`: the field's catalogue index, its row in lvDestination.
    void lvDestinationCheckStateChange(int row);
    void lvDestinationSelectItem(int row, bool selected);
    void bDisplayClick();
    void bVerifyClick();
    void bCheckClick();
    void bOpenSheetClick();

    // What the Column Mapping window asks for, on the sheet as mapped there.
    void CheckSheetWithMapping(const std::string& sheet, const SheetOptions& options);
    void SaveSheetAsExtract(const std::string& sheet, const SheetOptions& options);
    void VerifyAndSaveSheet(const std::string& sheet, const SheetOptions& options);

    void LoadFieldList();
    void ShowFieldTypeHint(int row);
    // The fields checked: the run's field list holds the marks, the view shows them.
    std::int32_t CountCheckedFields() const;

    const VerificationRun& Run() const { return FRun; }
    // Selector position (0..32) of the chosen form; -1 when the text names none.
    int SelectedFormPosition() const { return FRun.FieldList().SelectedPosition(); }
    // How long a run goes on before its progress is shown.
    void SetProgressDelay(int milliseconds) { FProgressDelayMs = milliseconds; }
    void SetValueContextSource(ValueContextSource source) { FValueContextSource = std::move(source); }
    // True while a verification runs on the worker thread.
    bool IsRunning() const { return FRunning; }

    QPushButton* bDisplay = nullptr;
    QComboBox* coForm = nullptr;
    TAutoSize* AutoSize1 = nullptr;
    QTreeView* lvDestination = nullptr;  // shows FieldListItemModel
    QLabel* TypeStatus = nullptr;
    QPushButton* bVerify = nullptr;
    QPushButton* bCheck = nullptr;
    QPushButton* bOpenSheet = nullptr;
    // The window that maps an opened spreadsheet's columns; created at the first one.
    TfmColumnMapping* MappingWindow() const { return FMappingWindow.get(); }
    // The window that shows a checked extract's report; created at the first check.
    TfmReport* ReportWindow() const { return FReportWindow.get(); }

private:
    void CreateControls();
    void CreateFieldListActions();
    void SetAllCheckMarks(Qt::CheckState state);
    void ConnectHandlers();
    void Guarded(const std::function<void()>& handler);
    void OnMarkSet(int row);
    void SyncSelectorEntry();
    void ShowRunState();
    void ShowCheckMarks();
    QWidget* MessageParent();
    std::optional<std::pair<std::string, std::string>> InBackground(
        const std::function<void(IVerificationFeedback&)>& work);
    std::optional<std::string> ChooseExtract();
    void RunVerification(const std::string& extractFile);
    void SaveImportFile();
    void ShowReport(ExtractReport report);
    std::vector<TemplateItem> TemplateItems() const;
    std::vector<std::string> CheckedEntries() const;
    std::string MissingExtractMessage(const std::string& extractFile,
                                      const std::string& programName) const;

    IDialogs& FDialogs;
    IFileSystem& FFiles;
    // Every run reads through it: a sheet's import name reads as its equivalent extract.
    SheetFiles FSheetFiles;
    VerificationRun FRun;
    ValueContextSource FValueContextSource;
    TfmTemplate* FTemplateViewer = nullptr;
    std::unique_ptr<TfmReport> FReportWindow;
    std::unique_ptr<TfmColumnMapping> FMappingWindow;
    // The sheet whose verification runs, whose name its import instructions give.
    std::string FInstructionsSheet;
    std::vector<std::string> FArguments;
    FieldListItemModel* FFieldItems = nullptr;
    // The field list's revision that lvDestination shows, and the mark of each field
    // that its check handler last saw.
    unsigned FShownRevision = 0;
    std::vector<bool> FReportedMarks;
    bool FCloseAtStartUp = false;
    bool FExtractNamed = false;  // the command line named an existing extract
    int FExitStatus = kExitSaved;
    bool FLoadingFieldList = false;
    bool FRunning = false;
    int FProgressDelayMs = 500;
};

}  // namespace ql
