#include "ui/uQLDataMergeTemplate.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>

#include "extract/Failure.h"
#include "extract/Ports.h"
#include "extract/Template.h"
#include "sheets/SheetTemplate.h"
#include "sheets/SheetReading.h"
#include "ui/AutoSize.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/QtText.h"
#include "ui/TextPrinting.h"
#include "ui/WindowFonts.h"

namespace ql {
namespace {

constexpr QSize kClientSize(688, 446);
constexpr int kPanelHeight = 41;

bool IsEnterKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

TfmTemplate::TfmTemplate(QWidget& mainWindow, IDialogs& dialogs, IFileSystem& files)
    : QDialog(&mainWindow), FMainWindow(mainWindow), FDialogs(dialogs), FFiles(files) {
    CreateControls();
    FormCreate();
}

TfmTemplate::~TfmTemplate() = default;

void TfmTemplate::CreateControls() {
    setWindowTitle(QStringLiteral("Data Extract Template"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setModal(true);

    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setGeometry(0, 0, kClientSize.width(), kClientSize.height() - kPanelHeight);
    RzMemo1->setReadOnly(true);
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RzMemo1->setWordWrapMode(QTextOption::NoWrap);
    RzMemo1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    RzMemo1->setFocusPolicy(Qt::ClickFocus);
    // Read-only, yet with a cursor: Ctrl+Home, Ctrl+End and the arrows move through it.
    RzMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RzMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzMemo1->setFont(TemplateFont());

    RzPanel1 = new QFrame(this);
    RzPanel1->setGeometry(0, kClientSize.height() - kPanelHeight, kClientSize.width(),
                          kPanelHeight);
    auto* topEdge = new QFrame(RzPanel1);
    topEdge->setFrameStyle(QFrame::HLine | QFrame::Raised);
    topEdge->setGeometry(0, 0, kClientSize.width(), 2);

    bPrint = new QPushButton(QStringLiteral("&Print"), RzPanel1);
    bPrint->setGeometry(10, 9, 75, 25);
    bSave = new QPushButton(QStringLiteral("&Save"), RzPanel1);
    bSave->setGeometry(93, 9, 75, 25);
    bSaveSheet = new QPushButton(QStringLiteral("Save as Sp&readsheet\u2026"), RzPanel1);
    bSaveSheet->setGeometry(176, 9, 140, 25);
    bClose = new QPushButton(QStringLiteral("&Close"), RzPanel1);
    bClose->setGeometry(604, 9, 75, 25);
    setTabOrder(bPrint, bSave);
    setTabOrder(bSave, bSaveSheet);
    setTabOrder(bSaveSheet, bClose);
    // No default button: Enter does not print; it presses only a button that has the focus.
    for (QPushButton* button : {bPrint, bSave, bSaveSheet, bClose}) button->setAutoDefault(false);

    connect(bPrint, &QPushButton::clicked, this, [this] { Guarded(&TfmTemplate::bPrintClick); });
    connect(bSave, &QPushButton::clicked, this, [this] { Guarded(&TfmTemplate::bSaveClick); });
    connect(bSaveSheet, &QPushButton::clicked, this,
            [this] { Guarded(&TfmTemplate::bSaveSheetClick); });
    connect(bClose, &QPushButton::clicked, this, [this] { Guarded(&TfmTemplate::bCloseClick); });

    AutoSize1 = new TAutoSize(this, QRect(686, 444, 2, 2));
}

void TfmTemplate::Guarded(void (TfmTemplate::*handler)()) {
    RunHandler(FDialogs, this, [this, handler] { (this->*handler)(); });
}

void TfmTemplate::FormCreate() {
    // Fixed size: the first show gives the designed client area (AutoSize1).
    setFixedSize(FMainWindow.frameGeometry().size());
}

// The frames line up. The viewer is placed by its client area, whose place is the same on
// every system; until the viewer has been shown, the window manager has not told its
// frame, and the main window's (the same kind of title bar) stands in for it.
void TfmTemplate::FormShow() {
    const QWidget& framed = FShownBefore ? static_cast<const QWidget&>(*this) : FMainWindow;
    const QPoint frameToClient = framed.geometry().topLeft() - framed.frameGeometry().topLeft();
    setGeometry(QRect(FMainWindow.frameGeometry().topLeft() + frameToClient, size()));
    FShownBefore = true;
}

void TfmTemplate::keyPressEvent(QKeyEvent* event) {
    if (!IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
    event->accept();
}

// The viewer opens with the focus in the text, where the keys scroll and Enter does nothing.
void TfmTemplate::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
    RzMemo1->setFocus(Qt::OtherFocusReason);
}

void TfmTemplate::SetTemplateLines(std::vector<std::string> lines) {
    FLines = std::move(lines);
    QString text;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (i > 0) text += QLatin1Char('\n');
        text += DisplayText(FLines[i]);
    }
    RzMemo1->setPlainText(text);
}

std::string TfmTemplate::FirstLine() const {
    return FLines.empty() ? std::string() : FLines.front();
}

void TfmTemplate::bSaveClick() {
    FileDialogRequest request;
    request.title = "SAVE " + FirstLine() + " TEMPLATE";
    request.filters = {"Text Files (*.txt)"};
    request.defaultSuffix = "txt";
    request.proposedName = FirstLine() + " TEMPLATE.txt";
    const std::optional<std::string> file = FDialogs.SaveFile(this, request);
    if (!file) return;
    FFiles.ReplaceFile(*file, JoinLinesCrLf(FLines));
}

void TfmTemplate::SetSheetFields(std::string formName, std::vector<std::string> checkedEntries) {
    FFormName = std::move(formName);
    FCheckedEntries = std::move(checkedEntries);
}

// A name ending in ".xlsx" gets a workbook whose columns keep what is typed in them; any
// other name the header line as CSV.
void TfmTemplate::bSaveSheetClick() {
    if (FCheckedEntries.empty()) return;
    FileDialogRequest request;
    request.title = "SAVE " + FFormName + " SPREADSHEET";
    request.filters = {"CSV Files (*.csv)", "Excel Workbooks (*.xlsx)"};
    request.defaultSuffix = "csv";
    request.proposedName = FFormName + " TEMPLATE.csv";
    const std::optional<std::string> file = FDialogs.SaveFile(this, request);
    if (!file) return;
    const bool workbook = SheetFormatOf(*file, false) == SheetFormat::Workbook;
    FFiles.ReplaceFile(*file, workbook
                                  ? WorkbookBytes(SheetTemplateWorkbook(FFormName, FCheckedEntries))
                                  : SheetTemplateCsv(FCheckedEntries));
}

void TfmTemplate::bPrintClick() {
    bool chosen = false;
    {
        BusyCursor busy;
        if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The job's title names the file the dialog proposes when printing to a file.
        FPrinter->setDocName(PrintJobTitle());
        chosen = FDialogs.PrinterSetup(this, *FPrinter);
    }
    if (chosen) PrintTemplate(*FPrinter);
}

void TfmTemplate::PrintTemplate(QPrinter& printer) {
    QStringList lines;
    for (const std::string& line : FLines) lines.push_back(DisplayText(line));
    PrintTextLines(printer, PrintJobTitle(), RzMemo1->font(), lines);
}

QString TfmTemplate::PrintJobTitle() const {
    return DisplayText(FirstLine() + " DATA EXTRACT TEMPLATE");
}

void TfmTemplate::bCloseClick() {
    close();
}

}  // namespace ql
