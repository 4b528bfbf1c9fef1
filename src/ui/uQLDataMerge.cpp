#include "ui/uQLDataMerge.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QValidator>

#include "catalogue/uSchema.h"
#include "extract/CheckExtract.h"
#include "extract/ExtractReport.h"
#include "extract/Failure.h"
#include "extract/FieldListModel.h"
#include "extract/ImportFile.h"
#include "extract/ProblemGroups.h"
#include "platform/FileSystem.h"
#include "platform/SystemSettings.h"
#include "ui/AutoSize.h"
#include "ui/BackgroundRun.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/FieldListItemModel.h"
#include "ui/QtText.h"
#include "ui/WindowFonts.h"
#include "ui/uColumnMapping.h"
#include "ui/uQLDataMergeReport.h"
#include "ui/uQLDataMergeTemplate.h"
#include "values/FieldTypes.h"
#include "values/StringHelpers.h"

namespace ql {
namespace {

constexpr char kDesignCaption[] = "Quillory Data Merge Module";
constexpr char kStartHeader[] =
    "TO CREATE A NEW TEMPLATE, SELECT A TAX FORM FROM THE DROP DOWN LIST";
constexpr char kFieldsHeader[] = "CHECK ALL FIELDS FOR WHICH YOU WILL BE SUPPLYING DATA";
constexpr int kFormSelectorRows = 36;
constexpr int kMinimumColumnWidth = 300;

// Forces the form selector's text to upper case as it is typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// An event filter that looks at key presses alone; true from KeyPressed swallows the key.
class KeyPressFilter : public QObject {
public:
    using QObject::QObject;

protected:
    virtual bool KeyPressed(QObject* watched, const QKeyEvent& key) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        return KeyPressed(watched, *static_cast<const QKeyEvent*>(event));
    }
};

// Keeps Alt combinations out of the form selector's text: an Alt+letter that is no
// access key (or belongs to a disabled button) must not type its letter.
class AltKeyGuard : public KeyPressFilter {
public:
    using KeyPressFilter::KeyPressFilter;

protected:
    bool KeyPressed(QObject*, const QKeyEvent& key) override {
        const Qt::KeyboardModifiers modifiers = key.modifiers();
        const bool altOnly = modifiers.testFlag(Qt::AltModifier) &&
                             !modifiers.testFlag(Qt::ControlModifier);
        return altOnly && !key.text().isEmpty() && key.text().front().isPrint();
    }
};

// Shift+F10 opens a list's context menu, as the Menu key does.
class MenuKeyFilter : public KeyPressFilter {
public:
    using KeyPressFilter::KeyPressFilter;

protected:
    bool KeyPressed(QObject* watched, const QKeyEvent& key) override {
        if (key.key() != Qt::Key_F10 || key.modifiers() != Qt::ShiftModifier) return false;
        auto* view = static_cast<QAbstractItemView*>(watched);
        const QRect item = view->visualRect(view->currentIndex());
        const QPoint inViewport = item.isValid() ? item.center() : QPoint(4, 4);
        const QPoint at = view->viewport()->mapTo(view, inViewport);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, view->mapToGlobal(at));
        QCoreApplication::sendEvent(view, &menu);
        return true;
    }
};

// The field list's context menu: every mark set or cleared runs the click's reaction.
struct CheckAllAction {
    const char* caption;
    QKeySequence shortcut;
    Qt::CheckState state;
};
const CheckAllAction kCheckAllActions[] = {
    {"Check All", QKeySequence(Qt::CTRL | Qt::Key_A), Qt::Checked},
    {"Uncheck All", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), Qt::Unchecked},
};

// The running program's own file name, without its folder.
std::string ProgramFileName() {
    return LocalBytes(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QPushButton* MakeButton(const char* caption, const QRect& geometry, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(geometry);
    return button;
}

// A caption of several lines whose font is wider than the designed one (other systems,
// other fonts) is set a point smaller at a time until every line fits the button.
void FitCaption(QPushButton& button) {
    constexpr int kMargin = 8;
    constexpr int kSmallestPointSize = 1;
    const QStringList lines = button.text().remove(QLatin1Char('&')).split(QLatin1Char('\n'));
    QFont font = button.font();
    const auto fits = [&](const QFont& candidate) {
        const QFontMetrics metrics(candidate);
        for (const QString& line : lines) {
            if (metrics.horizontalAdvance(line) >= button.width() - kMargin) return false;
        }
        return static_cast<int>(lines.size()) * metrics.height() <= button.height();
    };
    while (!fits(font) && font.pointSize() > kSmallestPointSize) font.setPointSize(font.pointSize() - 1);
    if (font != button.font()) button.setFont(font);
}

}  // namespace

QPoint PlaceInside(const QSize& frame, const QRect& available) {
    const QPoint centred = available.center() - QRect(QPoint(0, 0), frame).center();
    const int left = std::max(available.left(), std::min(centred.x(), available.right() + 1 - frame.width()));
    const int top = std::max(available.top(), std::min(centred.y(), available.bottom() + 1 - frame.height()));
    return {left, top};
}

TForm1::TForm1(IDialogs& dialogs, IFileSystem& files, ITextDirectoryStore& store, QWidget* parent)
    : QWidget(parent),
      FDialogs(dialogs),
      FFiles(files),
      FSheetFiles(files),
      FRun(FSheetFiles, store),
      FValueContextSource(SystemValueContext) {
    CreateControls();
    FormCreate();
    ConnectHandlers();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::CreateControls() {
    setWindowTitle(QString::fromLatin1(kDesignCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    bDisplay = MakeButton("&Display Template", QRect(8, 333, 102, 25), this);
    bDisplay->setEnabled(false);

    coForm = new QComboBox(this);
    coForm->setGeometry(8, 10, 102, 21);
    coForm->setEditable(true);
    coForm->setInsertPolicy(QComboBox::NoInsert);
    coForm->setValidator(new UpperCaseValidator(coForm));
    coForm->installEventFilter(new AltKeyGuard(coForm));

    AutoSize1 = new TAutoSize(this, QRect(676, 417, 2, 2));

    FFieldItems = new FieldListItemModel(
        FRun.FieldList(), [this](int row, bool checked) { FRun.SetFieldChecked(row, checked); },
        this);
    FFieldItems->SetHeader(QString::fromLatin1(kStartHeader));
    lvDestination = new QTreeView(this);
    lvDestination->setModel(FFieldItems);
    lvDestination->setGeometry(118, 10, 549, 380);
    lvDestination->setRootIsDecorated(false);
    lvDestination->setItemsExpandable(false);
    lvDestination->setUniformRowHeights(true);
    lvDestination->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDestination->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDestination->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDestination->header()->setStretchLastSection(true);
    lvDestination->header()->setMinimumSectionSize(kMinimumColumnWidth);
    lvDestination->header()->setSectionsClickable(false);
    lvDestination->header()->setSectionsMovable(false);
    CreateFieldListActions();

    TypeStatus = new QLabel(this);
    TypeStatus->setTextFormat(Qt::PlainText);
    TypeStatus->setGeometry(118, 394, 552, 20);
    TypeStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TypeStatus->setIndent(3);
    TypeStatus->setAutoFillBackground(true);
    QPalette statusPalette = TypeStatus->palette();
    statusPalette.setColor(QPalette::Window, statusPalette.color(QPalette::Base));
    TypeStatus->setPalette(statusPalette);

    bVerify = MakeButton("&Verify an Extract", QRect(8, 364, 102, 25), this);
    bCheck = MakeButton("&Check an Extract", QRect(8, 302, 102, 25), this);
    // Two lines: the caption is wider than the left column.
    bOpenSheet = MakeButton("Open a\n&Spreadsheet...", QRect(8, 257, 102, 39), this);
    FitCaption(*bOpenSheet);

    setTabOrder(coForm, bDisplay);
    setTabOrder(bDisplay, bVerify);
    setTabOrder(bVerify, lvDestination);
    // An addition: after the four controls of the window's first design.
    setTabOrder(lvDestination, bCheck);
    setTabOrder(bCheck, bOpenSheet);
}

void TForm1::CreateFieldListActions() {
    lvDestination->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvDestination->installEventFilter(new MenuKeyFilter(lvDestination));
    for (const CheckAllAction& entry : kCheckAllActions) {
        auto* action = new QAction(QString::fromLatin1(entry.caption), lvDestination);
        action->setShortcut(entry.shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const Qt::CheckState state = entry.state;
        connect(action, &QAction::triggered, this,
                [this, state] { Guarded([this, state] { SetAllCheckMarks(state); }); });
        lvDestination->addAction(action);
    }
}

// Each item changes on its own, so each change runs lvDestinationCheckStateChange.
void TForm1::SetAllCheckMarks(Qt::CheckState state) {
    for (int row = 0; row < FFieldItems->rowCount(); ++row) {
        FFieldItems->setData(FFieldItems->index(row), state, Qt::CheckStateRole);
    }
}

void TForm1::ConnectHandlers() {
    connect(coForm, &QComboBox::editTextChanged, this,
            [this] { Guarded([this] { coFormChange(); }); });
    connect(FFieldItems, &FieldListItemModel::MarkSet, this,
            [this](int row) { Guarded([this, row] { OnMarkSet(row); }); });
    connect(lvDestination->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                Guarded([&] {
                    if (FLoadingFieldList) return;
                    for (const QModelIndex& index : deselected.indexes()) {
                        lvDestinationSelectItem(index.row(), false);
                    }
                    for (const QModelIndex& index : selected.indexes()) {
                        lvDestinationSelectItem(index.row(), true);
                    }
                });
            });
    connect(bDisplay, &QPushButton::clicked, this,
            [this] { Guarded([this] { bDisplayClick(); }); });
    connect(bVerify, &QPushButton::clicked, this, [this] { Guarded([this] { bVerifyClick(); }); });
    connect(bCheck, &QPushButton::clicked, this, [this] { Guarded([this] { bCheckClick(); }); });
    connect(bOpenSheet, &QPushButton::clicked, this,
            [this] { Guarded([this] { bOpenSheetClick(); }); });
}

void TForm1::Guarded(const std::function<void()>& handler) {
    RunHandler(FDialogs, MessageParent(), handler);
}

QWidget* TForm1::MessageParent() {
    return isVisible() ? this : nullptr;
}

void TForm1::FormCreate() {
    setWindowTitle(windowTitle() + QStringLiteral(" [ ") + QString::number(kReportingYear) +
                   QStringLiteral(" ]"));

    coForm->clear();
    coForm->setMaxVisibleItems(kFormSelectorRows);
    for (const std::string_view name : FormNames) {
        coForm->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    for (int position = kFirstOfferedForm - 1; position >= 0; --position) {
        coForm->removeItem(position);
    }
    coForm->setCurrentIndex(-1);
    coForm->setEditText(QString());

    auto* completer = new QCompleter(coForm->model(), coForm);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    coForm->setCompleter(completer);

    setFixedSize(size());
}

// The run and the controls go with the window itself; the field list's view lets go of
// the run's list first, which the run takes with it before the controls go.
void TForm1::FormDestroy() {
    lvDestination->setModel(nullptr);
}

void TForm1::SetCommandLineArguments(std::vector<std::string> arguments) {
    FArguments = std::move(arguments);
    // The extract named there is where the user's files are.
    if (!FArguments.empty()) FDialogs.RememberFolderOf(FArguments.front());
}

bool TForm1::ShowAtStartUp() {
    FCloseAtStartUp = false;
    FExitStatus = kExitNotSaved;
    bool completed = false;
    Guarded([this, &completed] {
        FormShow();
        completed = true;
    });
    if (completed) FExitStatus = kExitSaved;
    if (FCloseAtStartUp) return false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(PlaceInside(frameGeometry().size(), screen->availableGeometry()));
    }
    show();
    return true;
}

// ---- form selector and field list

void TForm1::coFormChange() {
    FRun.ChooseForm(LocalBytes(coForm->currentText()));
    LoadFieldList();
    SyncSelectorEntry();
}

// Keeps the drop-down's current entry on the chosen form, without disturbing text
// that is being completed.
void TForm1::SyncSelectorEntry() {
    const int position = SelectedFormPosition();
    if (position < 0 || coForm->currentIndex() == position) return;
    if (coForm->lineEdit()->hasSelectedText()) return;
    if (coForm->itemText(position) != coForm->currentText()) return;
    const QSignalBlocker blocker(coForm);
    coForm->setCurrentIndex(position);
}

// Shows the run's field list: one unchecked item per field of the chosen form (a text
// that names no offered form lists none).
void TForm1::LoadFieldList() {
    FFieldItems->SetHeader(QString::fromLatin1(kFieldsHeader));
    const FieldListModel& fields = FRun.FieldList();
    const QScopedValueRollback<bool> loading(FLoadingFieldList, true);
    lvDestination->selectionModel()->clear();
    FFieldItems->Reload();
    // A list loaded anew starts unmarked; marks set since (by a run) follow one by one.
    FReportedMarks.assign(fields.Items().size(), false);
    lvDestination->scrollToTop();
    FShownRevision = fields.Revision();
    // The fresh list has no check marks and no selected item.
    TypeStatus->clear();
    bDisplay->setEnabled(false);
}

// After a run, whether it ended well or not: the selector, the list and the check
// marks show what the run left, each new mark with the list's own reaction.
void TForm1::ShowRunState() {
    const FieldListModel& fields = FRun.FieldList();
    if (fields.Revision() != FShownRevision) {
        if (LocalBytes(coForm->currentText()) != fields.SelectorText()) {
            const QSignalBlocker blocker(coForm);
            coForm->setEditText(DisplayText(fields.SelectorText()));
        }
        SyncSelectorEntry();
        LoadFieldList();
    }
    ShowCheckMarks();
}

void TForm1::ShowCheckMarks() {
    FFieldItems->MarksChanged();
    const int count = FFieldItems->rowCount();
    for (int row = 0; row < count; ++row) OnMarkSet(row);
}

// Runs the check handler once for each change of a field's mark.
void TForm1::OnMarkSet(int row) {
    if (FLoadingFieldList || row < 0 || row >= FFieldItems->rowCount()) return;
    const auto at = static_cast<std::size_t>(row);
    const bool checked = FRun.FieldList().Items()[at].checked;
    if (FReportedMarks.size() <= at) FReportedMarks.resize(at + 1, false);
    if (FReportedMarks[at] == checked) return;
    FReportedMarks[at] = checked;
    lvDestinationCheckStateChange(row);
}

void TForm1::lvDestinationCheckStateChange(int row) {
    if (FRun.FieldList().Items()[static_cast<std::size_t>(row)].checked) {
        ShowFieldTypeHint(row);
        lvDestination->setCurrentIndex(FFieldItems->index(row));
    } else {
        TypeStatus->clear();
    }
    bDisplay->setEnabled(CountCheckedFields() > 0);
}

void TForm1::lvDestinationSelectItem(int row, bool /*selected*/) {
    if (row >= 0) ShowFieldTypeHint(row);
}

void TForm1::ShowFieldTypeHint(int row) {
    TypeStatus->clear();
    const QString code = FFieldItems->index(row).data(FieldListItemModel::kTypeCodeRole).toString();
    if (code.size() != 1) return;
    const std::string_view description = FieldTypeDescription(code.front().toLatin1());
    if (!description.empty()) TypeStatus->setText(DisplayText(description));
}

std::int32_t TForm1::CountCheckedFields() const {
    return FRun.FieldList().CheckedCount();
}

// ---- template

std::vector<TemplateItem> TForm1::TemplateItems() const {
    std::vector<TemplateItem> items;
    for (const FieldListModel::Item& field : FRun.FieldList().Items()) {
        items.push_back({field.caption, field.checked});
    }
    return items;
}

// The checked fields as the sheet template takes them: code, then caption.
std::vector<std::string> TForm1::CheckedEntries() const {
    std::vector<std::string> entries;
    for (const FieldListModel::Item& field : FRun.FieldList().Items()) {
        if (field.checked) entries.push_back(field.typeCode + field.caption);
    }
    return entries;
}

// The template names the form whose fields are listed: a text cut short while typing
// ("W" after the completed "-2" was deleted) would give a FORM line no reader accepts.
void TForm1::bDisplayClick() {
    const std::string formName = FRun.FieldList().SelectedFormName();
    if (FTemplateViewer == nullptr || formName.empty() || CountCheckedFields() == 0) return;
    FTemplateViewer->SetTemplateLines(BuildTemplate(formName, TemplateItems(), ProgramFileName()));
    FTemplateViewer->SetSheetFields(formName, CheckedEntries());
    FDialogs.ShowModal(*FTemplateViewer);
}

// ---- verification

// Runs `work` on the worker thread; whatever happens, the window then shows what the
// run left. Returns the instructions the work asked to show.
std::optional<std::pair<std::string, std::string>> TForm1::InBackground(
    const std::function<void(IVerificationFeedback&)>& work) {
    const QScopedValueRollback<bool> running(FRunning, true);
    BackgroundRun background(FDialogs, this, FProgressDelayMs);
    try {
        background.Run(work);
    } catch (...) {
        ShowRunState();
        throw;
    }
    ShowRunState();
    return background.TakeInstructions();
}

// The settings of the run's start hold for the whole run.
void TForm1::RunVerification(const std::string& extractFile) {
    const ValueContext context = FValueContextSource();
    InBackground([&](IVerificationFeedback& feedback) {
        FRun.Verify(extractFile, context, feedback);
    });
}

void TForm1::SaveImportFile() {
    const auto instructions =
        InBackground([this](IVerificationFeedback& feedback) { FRun.SaveImportFile(feedback); });
    if (instructions) {
        const std::string text =
            FInstructionsSheet.empty()
                ? instructions->second
                : SheetInstructions(instructions->second, ImportNameFor(FInstructionsSheet),
                                    FInstructionsSheet);
        FDialogs.MessageBox(nullptr, instructions->first, text, MessageButtons::Ok, MessageIcon::None);
    }
}

// The open dialog for an extract; nothing when the user cancels.
std::optional<std::string> TForm1::ChooseExtract() {
    FileDialogRequest request;
    request.filters = {"Text files (*.txt)", "All files (*)"};
    request.defaultSuffix = "txt";
    return FDialogs.OpenFile(this, request);
}

// When the program was started with an extract's name, the exit status follows the
// last verification in the window: the user may fix the extract and save it here.
void TForm1::bVerifyClick() {
    if (FRunning) return;
    const std::optional<std::string> file = ChooseExtract();
    if (!file) return;
    if (FExtractNamed) FExitStatus = kExitNotSaved;
    RunVerification(*file);
    const std::string summary =
        BuildSummaryText(FRun.ExtractFile(), FRun.FormName(), FRun.Output().Count());
    FDialogs.Beep();
    const MessageAnswer answer =
        FDialogs.MessageBox(MessageParent(), std::string(kSummaryCaption), summary,
                            MessageButtons::YesNo, MessageIcon::Question);
    if (answer == MessageAnswer::Yes) {
        SaveImportFile();
        if (FExtractNamed) FExitStatus = kExitSaved;
    } else {
        FRun.DiscardPendingOutput();
    }
}

// Checks an extract without saving anything and shows its report: every problem at
// once, the values the rules changed, the control totals.
void TForm1::bCheckClick() {
    if (FRunning) return;
    const std::optional<std::string> file = ChooseExtract();
    if (!file) return;
    const ValueContext context = FValueContextSource();
    ExtractReport report;
    InBackground([&](IVerificationFeedback& feedback) {
        report = CheckExtract(FRun, *file, context, feedback);
    });
    ShowReport(std::move(report));
}

void TForm1::ShowReport(ExtractReport report) {
    if (!FReportWindow) FReportWindow = std::make_unique<TfmReport>(*this, FDialogs, FFiles);
    FReportWindow->SetReport(std::move(report));
    FDialogs.ShowModal(*FReportWindow);
}

// ---- spreadsheets

// Opens a sheet in the Column Mapping window, for the form the selector names if any.
void TForm1::bOpenSheetClick() {
    if (FRunning) return;
    FileDialogRequest request;
    request.title = "Open a Spreadsheet";
    request.filters = {"Spreadsheets (*.csv *.tsv *.tab *.txt *.xlsx)", "All files (*)"};
    const std::optional<std::string> file = FDialogs.OpenFile(this, request);
    if (!file) return;
    if (!FMappingWindow) {
        TfmColumnMapping::Actions actions;
        actions.check = [this](const std::string& sheet, const SheetOptions& options) {
            CheckSheetWithMapping(sheet, options);
        };
        actions.saveAsExtract = [this](const std::string& sheet, const SheetOptions& options) {
            SaveSheetAsExtract(sheet, options);
        };
        actions.verifyAndSave = [this](const std::string& sheet, const SheetOptions& options) {
            VerifyAndSaveSheet(sheet, options);
        };
        FMappingWindow = std::make_unique<TfmColumnMapping>(*this, FDialogs, FFiles, std::move(actions));
    }
    FMappingWindow->Open(*file, FRun.FieldList().SelectedFormName());
    FDialogs.ShowModal(*FMappingWindow);
}

// The report of the sheet: every problem at its row and column.
void TForm1::CheckSheetWithMapping(const std::string& sheet, const SheetOptions& options) {
    if (FRunning) return;
    const ValueContext context = FValueContextSource();
    ExtractReport report;
    InBackground([&](IVerificationFeedback& feedback) {
        report = CheckSheet(FFiles, sheet, options, context, feedback);
    });
    ShowReport(std::move(report));
}

// The equivalent extract, beside the sheet unless the user chooses otherwise; a cell an
// extract cannot carry stops it, with the cells named.
void TForm1::SaveSheetAsExtract(const std::string& sheet, const SheetOptions& options) {
    if (FRunning) return;
    const std::string proposed = DefaultExtractFileFor(sheet);
    const std::size_t slash = proposed.find_last_of("/\\");
    FileDialogRequest request;
    request.title = "Save as Extract";
    request.filters = {"Text files (*.txt)", "All files (*)"};
    request.defaultSuffix = "txt";
    request.folder = slash == std::string::npos ? std::string() : proposed.substr(0, slash == 0 ? 1 : slash);
    request.proposedName = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
    const std::optional<std::string> file = FDialogs.SaveFile(this, request);
    if (!file) return;
    std::optional<SheetExtract> extract;
    InBackground([&](IVerificationFeedback&) { extract.emplace(MakeSheetExtract(FFiles, sheet, options)); });
    if (const CellFinding* error = FirstCellError(*extract)) {
        throw Failure("The extract was not written: " + GroupedCount(extract->cellErrors) +
                      " cell(s) cannot be carried by an extract, the first at " +
                      extract->CellText(error->record, error->position) + ": " + error->reason +
                      "\r\n\r\nSHEET = " + sheet);
    }
    // The extract holds the sheet's data: no more readable than the sheet.
    FFiles.ReplaceFileLike(*file, extract->text.View(), sheet);
}

// The verification of the window on the sheet: the summary with its question, the import
// file beside the sheet, its folder recorded, the instructions.
void TForm1::VerifyAndSaveSheet(const std::string& sheet, const SheetOptions& options) {
    if (FRunning) return;
    if (FExtractNamed) FExitStatus = kExitNotSaved;
    const ValueContext context = FValueContextSource();
    InBackground([&](IVerificationFeedback& feedback) {
        VerifySheet(FRun, FSheetFiles, sheet, options, context, feedback, OutputPlan::Save);
    });
    const std::string summary = BuildSummaryText(sheet, FRun.FormName(), FRun.Output().Count());
    FDialogs.Beep();
    const MessageAnswer answer =
        FDialogs.MessageBox(MessageParent(), std::string(kSummaryCaption), summary,
                            MessageButtons::YesNo, MessageIcon::Question);
    if (answer != MessageAnswer::Yes) {
        FRun.DiscardPendingOutput();
        return;
    }
    const QScopedValueRollback<std::string> named(FInstructionsSheet, sheet);
    SaveImportFile();
    if (FExtractNamed) FExitStatus = kExitSaved;
}

std::string TForm1::MissingExtractMessage(const std::string& extractFile,
                                          const std::string& programName) const {
    return "Failed to open data extract:\r\n\r\n" + extractFile + "\r\n\r\n" + "Usage: " +
           programName + " \"File specification\"" + "\r\n\r\n" +
           "\"File specification\" = fully qualified file name of your data extract!";
}

void TForm1::FormShow() {
    const std::string programName = ProgramFileName();
    const std::string given = FArguments.empty() ? std::string() : TrimBlanks(FArguments.front());
    if (given.empty()) return;
    // Absolute before anything else, so that the folder handed to Quillory is one its
    // importer, started elsewhere, can find.
    const std::string extractFile = AbsoluteFileName(given);
    FExtractNamed = true;
    if (!FFiles.IsExistingFile(extractFile)) {
        FDialogs.MessageBox(MessageParent(), LocalBytes(windowTitle()),
                            MissingExtractMessage(extractFile, programName), MessageButtons::Ok,
                            MessageIcon::Warning);
        FExitStatus = kExitNoSuchExtract;
        throw SilentAbort();
    }
    RunVerification(extractFile);
    SaveImportFile();
    FCloseAtStartUp = true;
}

}  // namespace ql
