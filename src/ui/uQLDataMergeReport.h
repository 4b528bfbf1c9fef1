#pragma once
// TfmReport: the report of a checked extract. A headline (the failed rule, or the counts),
// the problems grouped by field and reason (choosing a group filters the table), the
// problems (errors and notices) with what to do about each in a sortable table with a
// filter by severity and kind, the control totals with a field per total to reconcile
// them, and Save Report (HTML, CSV or JSON by the file's suffix) and Print.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "extract/ExtractReport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QPushButton;
class QTableView;
class QTableWidget;

namespace ql {

class IDialogs;
class IFileSystem;
class ReportProblemsFilter;
class ReportProblemsModel;

class TfmReport : public QDialog {
    Q_OBJECT
public:
    TfmReport(QWidget& mainWindow, IDialogs& dialogs, IFileSystem& files);
    ~TfmReport() override;

    void SetReport(ExtractReport report);
    const ExtractReport& Report() const { return FReport; }

    void coFilterChange();
    void lwGroupsChange();
    void tvTotalsEdited(int row, int column);
    void cbShowTinsClick();
    void bSaveClick();
    void bPrintClick();
    void bCloseClick();

    // Prints the report as a document to a printer that is set up already; a PDF file
    // is written with the extract's permissions.
    void PrintReport(QPrinter& printer);
    // The printed document: what the table shows, in its order.
    void BuildDocument(QTextDocument& document) const;
    // Rows of the problems table the filter lets through.
    int VisibleProblemCount() const;
    bool ShowsTins() const;
    const ReportProblemsModel& Problems() const { return *FProblems; }

    QLabel* lHeadline = nullptr;
    QLabel* lSummary = nullptr;
    QLabel* lGroups = nullptr;
    QListWidget* lwGroups = nullptr;
    QComboBox* coFilter = nullptr;
    QTableView* tvProblems = nullptr;  // through the filter; `Problems()` is the model
    QTableWidget* tvTotals = nullptr;
    QLabel* lAdvice = nullptr;  // the row in focus: what to do, whole
    QLabel* lTinTypes = nullptr;
    QCheckBox* cbShowTins = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bPrint = nullptr;
    QPushButton* bClose = nullptr;

private:
    void CreateControls();
    void ConnectHandlers();
    void Guarded(void (TfmReport::*handler)());
    void FillSummary();
    void FillGroups();
    void ShowAdvice();
    void FillTotals();
    void FitProblemColumns();
    void KeepReasonInView();
    void ShowCellColumns();
    std::vector<std::size_t> ShownRows() const;
    void PrintDocumentTo(QPagedPaintDevice& device);
    std::string ExtractFolder() const;
    std::string ReportBaseName() const;
    QString PrintTitle() const;

    IDialogs& FDialogs;
    IFileSystem& FFiles;
    ExtractReport FReport;
    ReportProblemsModel* FProblems = nullptr;
    ReportProblemsFilter* FFilter = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
    bool FFillingTotals = false;
};

}  // namespace ql
