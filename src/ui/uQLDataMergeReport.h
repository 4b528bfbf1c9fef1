#pragma once
// TfmReport: the report of a checked extract. A summary line, the problems (errors and
// notices) in a sortable table with a filter by severity and kind, the control totals,
// and Save Report (HTML, CSV or JSON by the file's suffix) and Print.

#include <memory>
#include <string>

#include <QDialog>

#include "extract/ExtractReport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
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
    void cbShowTinsClick();
    void bSaveClick();
    void bPrintClick();
    void bCloseClick();

    // Writes the report as text to a printer that is set up already.
    void PrintReport(QPrinter& printer);
    // Rows of the problems table the filter lets through.
    int VisibleProblemCount() const;
    bool ShowsTins() const;
    const ReportProblemsModel& Problems() const { return *FProblems; }

    QLabel* lSummary = nullptr;
    QComboBox* coFilter = nullptr;
    QTableView* tvProblems = nullptr;  // through the filter; `Problems()` is the model
    QTableWidget* tvTotals = nullptr;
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
    void FillTotals();
    std::string ReportBaseName() const;
    QString PrintTitle() const;

    IDialogs& FDialogs;
    IFileSystem& FFiles;
    ExtractReport FReport;
    ReportProblemsModel* FProblems = nullptr;
    ReportProblemsFilter* FFilter = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
};

}  // namespace ql
