#include "ui/uQLDataMergeReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QBuffer>
#include <QLabel>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextDocument>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <initializer_list>

#include "extract/Failure.h"
#include "extract/Ports.h"
#include "extract/ProblemGroups.h"
#include "ui/ReportDocument.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/QtText.h"
#include "ui/ReportProblemsModel.h"
#include "ui/WindowFonts.h"

namespace ql {
namespace {

constexpr QSize kClientSize(980, 660);

// A filter entry: what the combo box shows and the severity or kind it lets through.
struct Filter {
    std::string caption;
    std::string key;  // "" every problem, "error", "notice", or a notice kind
};

std::vector<Filter> Filters() {
    std::vector<Filter> filters = {{"All problems", ""}, {"Errors", "error"}, {"Notices", "notice"}};
    for (std::size_t i = 0; i < kNoticeKindCount; ++i) {
        const std::string kind(NoticeKindName(static_cast<NoticeKind>(i)));
        filters.push_back({"Notices: " + kind, kind});
    }
    return filters;
}

constexpr int kLineColumn = 1;
// No column grows wider than this for one long cell.
constexpr int kMaxColumnWidth = 400;
// How wide a column of the problems table may grow to fit its contents: the reason
// gets the room it needs, so that it is readable at the window's first size.
struct ColumnCap {
    int column;
    int width;
};
constexpr ColumnCap kProblemColumnCaps[] = {{4, 200}, {5, 150}, {6, 150}, {7, 320}};
// Rows looked at to size a column, from the top.
constexpr int kRowsMeasured = 500;
const char* const kTotalHeaders[] = {"Caption", "Code", "Sum", "Non-zero records",
                                     "Control total", "Difference"};
constexpr int kTotalColumns = 6;
constexpr int kControlColumn = 4;
constexpr int kDifferenceColumn = 5;
// The printed report's font.
constexpr int kPrintPointSize = 8;

QTableWidgetItem* TextItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* NumberItem(const std::string& text) {
    QTableWidgetItem* item = TextItem(QString::fromStdString(text));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void SetUpTable(QTableView* table) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Tab goes on to the next control; the arrows move between cells.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setMaximumSectionSize(kMaxColumnWidth);
    table->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
}

QTableWidget* MakeTable(QWidget* parent, const char* const* headers, int columns) {
    auto* table = new QTableWidget(0, columns, parent);
    QStringList labels;
    for (int i = 0; i < columns; ++i) labels << QString::fromLatin1(headers[i]);
    table->setHorizontalHeaderLabels(labels);
    SetUpTable(table);
    return table;
}

// The report's writer for a file name: by its suffix, HTML unless .csv or .json.
ReportWriter WriterFor(const std::string& file) {
    const auto endsWith = [&file](std::string_view suffix) {
        if (file.size() < suffix.size()) return false;
        std::string tail = file.substr(file.size() - suffix.size());
        for (char& ch : tail) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        return tail == suffix;
    };
    if (endsWith(".csv")) return WriteReportCsv;
    if (endsWith(".json")) return WriteReportJson;
    return WriteReportHtml;
}

}  // namespace

TfmReport::TfmReport(QWidget& mainWindow, IDialogs& dialogs, IFileSystem& files)
    : QDialog(&mainWindow), FDialogs(dialogs), FFiles(files) {
    CreateControls();
    ConnectHandlers();
}

TfmReport::~TfmReport() = default;

void TfmReport::CreateControls() {
    setWindowTitle(QStringLiteral("Extract Report"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setModal(true);
    resize(kClientSize);

    // Labels that show the extract's name or text show it as written, never as markup.
    lHeadline = new QLabel(this);
    lHeadline->setTextFormat(Qt::PlainText);
    lHeadline->setWordWrap(true);
    lHeadline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont headlineFont = font();
    headlineFont.setBold(true);
    headlineFont.setPointSize(headlineFont.pointSize() + 3);
    lHeadline->setFont(headlineFont);
    lSummary = new QLabel(this);
    lSummary->setTextFormat(Qt::PlainText);
    lSummary->setWordWrap(true);
    lSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coFilter = new QComboBox(this);
    for (const Filter& filter : Filters()) {
        coFilter->addItem(QString::fromStdString(filter.caption), QString::fromStdString(filter.key));
    }
    cbShowTins = new QCheckBox(QStringLiteral("Show full &TINs"), this);
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(coFilter);
    lwGroups = new QListWidget(this);
    lwGroups->setMaximumHeight(110);
    lGroups = new QLabel(QStringLiteral("Problems by field and &reason:"), this);
    lGroups->setBuddy(lwGroups);
    FProblems = new ReportProblemsModel(this);
    FFilter = new ReportProblemsFilter(this);
    FFilter->setSourceModel(FProblems);
    tvProblems = new QTableView(this);
    tvProblems->setModel(FFilter);
    SetUpTable(tvProblems);
    tvProblems->horizontalHeader()->setSortIndicator(kLineColumn, Qt::AscendingOrder);
    tvProblems->setSortingEnabled(true);
    tvTotals = MakeTable(this, kTotalHeaders, kTotalColumns);
    tvTotals->setMaximumHeight(160);
    tvTotals->horizontalHeader()->setStretchLastSection(false);
    tvTotals->setEditTriggers(QAbstractItemView::AllEditTriggers);
    lAdvice = new QLabel(this);
    lAdvice->setTextFormat(Qt::PlainText);
    lAdvice->setWordWrap(true);
    lTinTypes = new QLabel(this);
    lTinTypes->setTextFormat(Qt::PlainText);
    bSave = new QPushButton(QStringLiteral("&Save Report"), this);
    bPrint = new QPushButton(QStringLiteral("&Print"), this);
    bClose = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* button : {bSave, bPrint, bClose}) button->setAutoDefault(false);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(coFilter);
    filterRow->addStretch();
    filterRow->addWidget(cbShowTins);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(bSave);
    buttonRow->addWidget(bPrint);
    buttonRow->addStretch();
    buttonRow->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lHeadline);
    layout->addWidget(lSummary);
    layout->addWidget(lGroups);
    layout->addWidget(lwGroups);
    layout->addLayout(filterRow);
    layout->addWidget(tvProblems, 1);
    layout->addWidget(lAdvice);
    layout->addWidget(new QLabel(
        QStringLiteral("Totals of the accepted records (type your payroll's control totals to reconcile):"),
        this));
    layout->addWidget(tvTotals);
    layout->addWidget(lTinTypes);
    layout->addLayout(buttonRow);
}

void TfmReport::ConnectHandlers() {
    connect(coFilter, &QComboBox::currentIndexChanged, this,
            [this] { Guarded(&TfmReport::coFilterChange); });
    connect(lwGroups, &QListWidget::currentRowChanged, this,
            [this] { Guarded(&TfmReport::lwGroupsChange); });
    connect(tvTotals, &QTableWidget::cellChanged, this, [this](int row, int column) {
        RunHandler(FDialogs, this, [this, row, column] { tvTotalsEdited(row, column); });
    });
    connect(tvProblems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowAdvice(); });
    connect(FFilter, &QAbstractItemModel::modelReset, this, [this] { ShowAdvice(); });
    connect(cbShowTins, &QCheckBox::toggled, this, [this] { Guarded(&TfmReport::cbShowTinsClick); });
    connect(bSave, &QPushButton::clicked, this, [this] { Guarded(&TfmReport::bSaveClick); });
    connect(bPrint, &QPushButton::clicked, this, [this] { Guarded(&TfmReport::bPrintClick); });
    connect(bClose, &QPushButton::clicked, this, [this] { Guarded(&TfmReport::bCloseClick); });
}

void TfmReport::Guarded(void (TfmReport::*handler)()) {
    RunHandler(FDialogs, this, [this, handler] { (this->*handler)(); });
}

// Every report starts alike: TINs masked, every problem listed, at the top.
void TfmReport::SetReport(ExtractReport report) {
    FProblems->SetReport(nullptr);
    FReport = std::move(report);
    {
        const QSignalBlocker blockTins(cbShowTins);
        cbShowTins->setChecked(false);
    }
    FProblems->SetShowTins(false);
    {
        const QSignalBlocker blockFilter(coFilter);
        coFilter->setCurrentIndex(0);
    }
    FFilter->SetKey(QString());
    FFilter->SetGroupKey(QString());
    FillSummary();
    FProblems->SetReport(&FReport);
    FillGroups();
    ShowCellColumns();
    FitProblemColumns();
    FillTotals();
    for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{tvProblems, tvTotals, lwGroups}) {
        view->verticalScrollBar()->setValue(0);
        view->horizontalScrollBar()->setValue(0);
    }
}

// A sheet's problems stand at their row and column, sorted by row; the line of its
// equivalent extract means nothing to the user. An extract's stand at their line.
void TfmReport::ShowCellColumns() {
    QHeaderView* header = tvProblems->horizontalHeader();
    const bool sheet = FReport.sheet.has_value();
    header->setSectionHidden(kLineColumn, sheet);
    header->setSectionHidden(ReportProblemsModel::kRowColumn, !sheet);
    header->setSectionHidden(ReportProblemsModel::kColumnColumn, !sheet);
    if (sheet) {
        header->moveSection(header->visualIndex(ReportProblemsModel::kRowColumn), 1);
        header->moveSection(header->visualIndex(ReportProblemsModel::kColumnColumn), 2);
    }
    tvProblems->sortByColumn(sheet ? ReportProblemsModel::kRowColumn : kLineColumn, Qt::AscendingOrder);
}

// Sized once per report to its contents, within caps: filters and "Show full TINs" leave
// the widths as they are.
void TfmReport::FitProblemColumns() {
    QHeaderView* header = tvProblems->horizontalHeader();
    tvProblems->resizeColumnsToContents();
    for (const ColumnCap& cap : kProblemColumnCaps) {
        if (header->sectionSize(cap.column) > cap.width) header->resizeSection(cap.column, cap.width);
    }
    const int reasonHeader = header->fontMetrics().horizontalAdvance(
        FProblems->headerData(ReportProblemsModel::kReasonColumn, Qt::Horizontal).toString());
    header->resizeSection(ReportProblemsModel::kReasonColumn,
                          std::max(header->sectionSize(ReportProblemsModel::kReasonColumn), reasonHeader + 24));
    KeepReasonInView();
}

// With wide fonts the columns before the reason may push it out of the window: the
// widest of Caption, Value and Stored give up width, down to a floor (Value keeps room
// for a masked TIN), until it is in view.
void TfmReport::KeepReasonInView() {
    QHeaderView* header = tvProblems->horizontalHeader();
    if (layout() != nullptr) layout()->activate();
    const int reason = ReportProblemsModel::kReasonColumn;
    int reasonEnd = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column) && header->visualIndex(column) <= header->visualIndex(reason))
            reasonEnd += header->sectionSize(column);
    }
    const int maskedTin = tvProblems->fontMetrics().horizontalAdvance(QStringLiteral("XX-XXXXXX")) + 12;
    const std::pair<int, int> shrinkable[] = {{4, 80}, {5, std::max(80, maskedTin)}, {6, 80}};
    int overflow = reasonEnd - tvProblems->viewport()->width();
    while (overflow > 0) {
        int widest = -1;
        int floor = 0;
        for (const auto& [column, columnFloor] : shrinkable) {
            if (!header->isSectionHidden(column) && header->sectionSize(column) > columnFloor &&
                (widest < 0 || header->sectionSize(column) > header->sectionSize(widest))) {
                widest = column;
                floor = columnFloor;
            }
        }
        if (widest < 0) break;
        const int take = std::min(overflow, std::max(1, (header->sectionSize(widest) - floor) / 2));
        header->resizeSection(widest, header->sectionSize(widest) - take);
        overflow -= take;
    }
}

// The whole sentence of the row in focus, which its cell may show cut.
void TfmReport::ShowAdvice() {
    const QModelIndex current = tvProblems->currentIndex();
    lAdvice->setText(current.isValid()
                         ? QStringLiteral("What to do: ") +
                               current.siblingAtColumn(ReportProblemsModel::kWhatToDoColumn).data().toString()
                         : QString());
}

void TfmReport::FillGroups() {
    const QSignalBlocker blocker(lwGroups);
    lwGroups->clear();
    const std::vector<ProblemGroup> groups = GroupProblems(FReport);
    lwGroups->setVisible(!groups.empty());
    lGroups->setVisible(!groups.empty());
    if (groups.empty()) return;
    auto* all = new QListWidgetItem(
        QStringLiteral("All problems listed - %1").arg(QString::fromStdString(GroupedCount(ReportRowCount(FReport)))),
        lwGroups);
    all->setData(Qt::UserRole, QString());
    for (const ProblemGroup& group : groups) {
        auto* item = new QListWidgetItem(DisplayText(GroupText(group)), lwGroups);
        item->setData(Qt::UserRole, QString::fromStdString(GroupKey(group)));
        item->setForeground(group.severity == ReportSeverity::Error ? QColor(0xa0, 0, 0) : palette().text().color());
    }
    lwGroups->setCurrentRow(0);
}

void TfmReport::lwGroupsChange() {
    const QListWidgetItem* item = lwGroups->currentItem();
    FFilter->SetGroupKey(item != nullptr ? item->data(Qt::UserRole).toString() : QString());
}

bool TfmReport::ShowsTins() const {
    return cbShowTins->isChecked();
}

// A failed rule is the headline; the extract is named once, below it.
void TfmReport::FillSummary() {
    lHeadline->setText(DisplayText(ReportHeadline(FReport)));
    std::string text = ReportDetails(FReport);
    if (FReport.errors.size() < FReport.errorCount || FReport.notices.size() < FReport.noticeCount) {
        text += "  (the table lists the first " + GroupedCount(kReportDetailLimit) + " of each)";
    }
    lSummary->setText(DisplayText(text));
}

void TfmReport::FillTotals() {
    const QScopedValueRollback<bool> filling(FFillingTotals, true);
    tvTotals->setRowCount(static_cast<int>(FReport.totals.size()));
    int row = 0;
    for (const ReportTotal& total : FReport.totals) {
        tvTotals->setItem(row, 0, TextItem(DisplayText(total.caption)));
        tvTotals->setItem(row, 1, TextItem(QString(QLatin1Char(total.code))));
        tvTotals->setItem(row, 2, NumberItem(GroupedAmount(TotalText(total))));
        tvTotals->setItem(row, 3, NumberItem(GroupedCount(total.nonzero)));
        QTableWidgetItem* control = NumberItem(total.control);
        control->setFlags(control->flags() | Qt::ItemIsEditable);
        control->setToolTip(QStringLiteral("The control total from payroll"));
        tvTotals->setItem(row, kControlColumn, control);
        tvTotals->setItem(row, kDifferenceColumn, NumberItem(GroupedAmount(ControlDifferenceText(total))));
        ++row;
    }
    tvTotals->resizeColumnsToContents();
    QHeaderView* totalsHeader = tvTotals->horizontalHeader();
    for (const int column : {kControlColumn, kDifferenceColumn}) {
        totalsHeader->resizeSection(column, std::max(totalsHeader->sectionSize(column), 110));
    }
    lTinTypes->setVisible(FReport.tinTypes.has_value());
    if (FReport.tinTypes) {
        const TinTypeCounts& c = *FReport.tinTypes;
        lTinTypes->setText(QStringLiteral("TIN types of the accepted records: EIN %1, SSN %2, N/A %3, other %4")
                               .arg(c.ein)
                               .arg(c.ssn)
                               .arg(c.notAvailable)
                               .arg(c.other));
    }
}

// The control total typed beside a total: kept with the report, the difference shown.
void TfmReport::tvTotalsEdited(int row, int column) {
    if (FFillingTotals || column != kControlColumn || row < 0 ||
        row >= static_cast<int>(FReport.totals.size())) {
        return;
    }
    ReportTotal& total = FReport.totals[static_cast<std::size_t>(row)];
    total.control = LocalBytes(tvTotals->item(row, column)->text().trimmed());
    const QScopedValueRollback<bool> filling(FFillingTotals, true);
    tvTotals->item(row, kDifferenceColumn)
        ->setText(QString::fromStdString(GroupedAmount(ControlDifferenceText(total))));
}

void TfmReport::coFilterChange() {
    FFilter->SetKey(coFilter->currentData().toString());
}

int TfmReport::VisibleProblemCount() const {
    return FFilter->rowCount();
}

// What the model shows changes; its rows and their order stay.
void TfmReport::cbShowTinsClick() {
    FProblems->SetShowTins(ShowsTins());
}

// The extract's folder, native; "" for a bare file name.
std::string TfmReport::ExtractFolder() const {
    const std::size_t slash = FReport.extract.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    return FReport.extract.substr(0, slash == 0 ? 1 : slash);
}

// "<folder>/<extract's name without its suffix> REPORT": where a report of the extract
// goes and what it is called ("W2 BAD.txt" gives "W2 BAD REPORT").
std::string TfmReport::ReportBaseName() const {
    const std::string& extract = FReport.extract;
    const std::size_t slash = extract.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = extract.rfind('.');
    const bool hasSuffix = dot != std::string::npos && dot > nameStart;
    return extract.substr(0, hasSuffix ? dot : extract.size()) + " REPORT";
}

// The file's suffix chooses the format; the dialog asks before replacing a file.
void TfmReport::bSaveClick() {
    FileDialogRequest request;
    request.filters = {"HTML files (*.html)", "CSV files (*.csv)", "JSON files (*.json)"};
    request.defaultSuffix = "html";
    request.folder = ExtractFolder();
    const std::string base = ReportBaseName();
    const std::size_t slash = base.find_last_of("/\\");
    request.proposedName = (slash == std::string::npos ? base : base.substr(slash + 1)) + ".html";
    const std::optional<std::string> file = FDialogs.SaveFile(this, request);
    if (!file) return;
    // The report quotes the extract's names and numbers: as readable as it, new or replaced.
    SaveReport(FFiles, *file, FReport.extract, WriterFor(*file), FReport, ShowsTins());
}

// The printer's file, when the user prints to one, is proposed in the extract's folder
// under the report's name.
void TfmReport::bPrintClick() {
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FPrinter->setDocName(PrintTitle());
    FDialogs.ProposePrintFile(ReportBaseName() + ".pdf");
    if (FDialogs.PrinterSetup(this, *FPrinter)) PrintReport(*FPrinter);
}

std::vector<std::size_t> TfmReport::ShownRows() const {
    std::vector<std::size_t> rows;
    const int count = FFilter->rowCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        rows.push_back(static_cast<std::size_t>(FFilter->mapToSource(FFilter->index(row, 0)).row()));
    }
    return rows;
}

void TfmReport::BuildDocument(QTextDocument& document) const {
    QFont printFont = font();
    printFont.setPointSize(kPrintPointSize);
    document.setDefaultFont(printFont);
    document.setDocumentMargin(0);
    document.setHtml(ReportDocumentHtml(FReport, ShowsTins(), ShownRows()));
}

void TfmReport::PrintDocumentTo(QPagedPaintDevice& device) {
    QTextDocument document;
    BuildDocument(document);
    FitReportDocument(document, device);
    document.print(&device);
}

// A PDF is made in memory and written as the extract's other reports are: with the
// extract's permissions from its first byte, replacing a file only once complete.
void TfmReport::PrintReport(QPrinter& printer) {
    const QString pdfFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (pdfFile.isEmpty()) {
        PrintDocumentTo(printer);
        return;
    }
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&bytes);
        writer.setTitle(PrintTitle());
        writer.setCreator(QStringLiteral("QL2019DM"));
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        PrintDocumentTo(writer);
        // Tell the printer what the document became, for the next print.
        printer.setPageOrientation(writer.pageLayout().orientation());
    }
    FFiles.ReplaceFileWithRightsOf(LocalBytes(pdfFile), bytes.data().toStdString(), FReport.extract);
}

// The print job's title, which a print to a file proposes as the file's name.
QString TfmReport::PrintTitle() const {
    const std::string base = ReportBaseName();
    const std::size_t slash = base.find_last_of("/\\");
    return DisplayText(slash == std::string::npos ? base : base.substr(slash + 1));
}

void TfmReport::bCloseClick() {
    close();
}

}  // namespace ql
