#include "ui/uQLDataMergeReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "extract/Failure.h"
#include "extract/Ports.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/QtText.h"
#include "ui/ReportProblemsModel.h"
#include "ui/TextPrinting.h"
#include "ui/WindowFonts.h"

namespace ql {
namespace {

constexpr QSize kClientSize(820, 540);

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
const char* const kTotalHeaders[] = {"Caption", "Code", "Sum", "Non-zero records"};

QTableWidgetItem* TextItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Sorts by its number, not its text.
QTableWidgetItem* NumberItem(std::size_t number) {
    auto* item = TextItem({});
    item->setData(Qt::DisplayRole, static_cast<qulonglong>(number));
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
using ReportWriter = std::string (*)(const ExtractReport&, bool);
ReportWriter WriterFor(const std::string& file) {
    const auto endsWith = [&file](std::string_view suffix) {
        if (file.size() < suffix.size()) return false;
        std::string tail = file.substr(file.size() - suffix.size());
        for (char& ch : tail) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        return tail == suffix;
    };
    if (endsWith(".csv")) return ReportCsv;
    if (endsWith(".json")) return ReportJson;
    return ReportHtml;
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
    FProblems = new ReportProblemsModel(this);
    FFilter = new ReportProblemsFilter(this);
    FFilter->setSourceModel(FProblems);
    tvProblems = new QTableView(this);
    tvProblems->setModel(FFilter);
    SetUpTable(tvProblems);
    tvProblems->horizontalHeader()->setSortIndicator(kLineColumn, Qt::AscendingOrder);
    tvProblems->setSortingEnabled(true);
    tvTotals = MakeTable(this, kTotalHeaders, 4);
    tvTotals->setMaximumHeight(160);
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
    layout->addWidget(lSummary);
    layout->addLayout(filterRow);
    layout->addWidget(tvProblems, 1);
    layout->addWidget(new QLabel(QStringLiteral("Totals of the accepted records:"), this));
    layout->addWidget(tvTotals);
    layout->addWidget(lTinTypes);
    layout->addLayout(buttonRow);
}

void TfmReport::ConnectHandlers() {
    connect(coFilter, &QComboBox::currentIndexChanged, this,
            [this] { Guarded(&TfmReport::coFilterChange); });
    connect(cbShowTins, &QCheckBox::toggled, this, [this] { Guarded(&TfmReport::cbShowTinsClick); });
    connect(bSave, &QPushButton::clicked, this, [this] { Guarded(&TfmReport::bSaveClick); });
    connect(bPrint, &QPushButton::clicked, this, [this] { Guarded(&TfmReport::bPrintClick); });
    connect(bClose, &QPushButton::clicked, this, [this] { Guarded(&TfmReport::bCloseClick); });
}

void TfmReport::Guarded(void (TfmReport::*handler)()) {
    RunHandler(FDialogs, this, [this, handler] { (this->*handler)(); });
}

void TfmReport::SetReport(ExtractReport report) {
    FProblems->SetReport(nullptr);
    FReport = std::move(report);
    FillSummary();
    FProblems->SetReport(&FReport);
    tvProblems->resizeColumnsToContents();
    FillTotals();
}

bool TfmReport::ShowsTins() const {
    return cbShowTins->isChecked();
}

void TfmReport::FillSummary() {
    std::string text = "EXTRACT = " + FReport.extract + "\n" + ReportSummary(FReport);
    if (FReport.errors.size() < FReport.errorCount || FReport.notices.size() < FReport.noticeCount) {
        text += "  (the table lists the first " + std::to_string(kReportDetailLimit) + " of each)";
    }
    if (FReport.rule) {
        text += "\nRule " + *FReport.rule + " failed:\n" + CrLfToLf(FailureText(FReport));
    }
    lSummary->setText(DisplayText(text));
}

void TfmReport::FillTotals() {
    tvTotals->setRowCount(static_cast<int>(FReport.totals.size()));
    int row = 0;
    for (const ReportTotal& total : FReport.totals) {
        tvTotals->setItem(row, 0, TextItem(DisplayText(total.caption)));
        tvTotals->setItem(row, 1, TextItem(QString(QLatin1Char(total.code))));
        QTableWidgetItem* sum = TextItem(QString::fromStdString(TotalText(total)));
        sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tvTotals->setItem(row, 2, sum);
        tvTotals->setItem(row, 3, NumberItem(total.nonzero));
        ++row;
    }
    tvTotals->resizeColumnsToContents();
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
    request.proposedName = ReportBaseName() + ".html";
    const std::optional<std::string> file = FDialogs.SaveFile(this, request);
    if (!file) return;
    // The report quotes the extract's names and numbers: as readable as it, new or replaced.
    FFiles.ReplaceFileWithRightsOf(*file, WriterFor(*file)(FReport, ShowsTins()), FReport.extract);
}

void TfmReport::bPrintClick() {
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FPrinter->setDocName(PrintTitle());
    if (FDialogs.PrinterSetup(this, *FPrinter)) PrintReport(*FPrinter);
}

void TfmReport::PrintReport(QPrinter& printer) {
    QStringList lines;
    const std::string text = ReportText(FReport, ShowsTins());
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(DisplayText(std::string_view(text).substr(start, end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    PrintTextLines(printer, PrintTitle(), TemplateFont(), lines);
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
