/*
 * Lets the user map a spreadsheet's header columns to fields of a form before the sheet is
 * checked, converted or verified. Open reads a preview of the sheet (Preview), proposes a field
 * for each header cell (Remap through MapColumns) and builds one table row per cell with a field
 * combo (FillColumns). FChosen and FFoundBy run parallel to the preview's header cells: entry i
 * belongs to sheet column i + 1 and holds a catalogue caption index or none. Every edit ends in
 * UpdateCounts, which enables the run buttons only when at least one field is mapped and no field
 * is used twice. The buttons pass Options, built from what the table shows, to the caller's
 * actions.
 */
#include "ui/uColumnMapping.h"

#include <algorithm>

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/uSchema.h"
#include "extract/Failure.h"
#include "extract/Ports.h"
#include "extract/ProblemGroups.h"
#include "sheets/SheetReading.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/QtText.h"
#include "ui/WindowFonts.h"

namespace ql {
namespace {

constexpr QSize kClientSize(860, 560);
constexpr char kNotUsed[] = "(not used)";
const char* const kColumnHeaders[] = {"Column", "Header", "First values", "Field", "Found by"};
constexpr std::size_t kShownValues = 3;

const std::vector<std::string> kMappingFilters = {"Mapping files (*.json)", "All files (*)"};

// The form's captions by catalogue index.
std::vector<std::string> CaptionsOf(const std::string& form) {
    std::vector<std::string> captions;
    const std::optional<int> index = OfferedFormIndex(form);
    if (!index) return captions;
    std::vector<std::string> entries;
    GetFormFields(static_cast<std::uint8_t>(*index), entries);
    for (const std::string& entry : entries) captions.push_back(entry.empty() ? entry : entry.substr(1));
    return captions;
}

// Selectable but not editable; the tooltip carries the full text, which FillColumns may cut off by
// capping column widths at 260.
QTableWidgetItem* ReadOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

std::string FolderOfFile(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    // Either separator counts: "C:\data\pay.csv" gives "C:\data", "/pay.csv" gives "/" because a
    // slash at position 0 keeps the root, and "pay.csv" gives an empty folder.
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOfFile(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// "pay.csv" -> "pay MAPPING.json"
std::string MappingFileNameFor(const std::string& sheet) {
    std::string name = NameOfFile(sheet);
    const std::size_t dot = name.rfind('.');
    // The dot > 0 test keeps a leading-dot name whole: ".csv" gives ".csv MAPPING.json", and
    // "a.b.csv" gives "a.b MAPPING.json".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name + " MAPPING.json";
}

}  // namespace

TfmColumnMapping::TfmColumnMapping(QWidget& owner, IDialogs& dialogs, IFileSystem& files,
                                   Actions actions)
    : QDialog(&owner), FDialogs(dialogs), FFiles(files), FActions(std::move(actions)) {
    // Only builds the controls; no file is read until Open is called.
    CreateControls();
}

TfmColumnMapping::~TfmColumnMapping() = default;

void TfmColumnMapping::CreateControls() {
    setWindowTitle(QStringLiteral("Column Mapping"));
    // A title bar with the system menu and close button only, without minimize or maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setModal(true);
    resize(kClientSize);

    lSheet = new QLabel(this);
    lSheet->setTextFormat(Qt::PlainText);
    lSheet->setWordWrap(true);
    coForm = new QComboBox(this);
    // Only forms from kFirstOfferedForm up are listed; their names are the combo texts that
    // FormName reads back and that findText matches without regard to case under MatchFixedString.
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        const std::string_view name = FormNames[static_cast<std::size_t>(index)];
        coForm->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    auto* formLabel = new QLabel(QStringLiteral("&Form:"), this);
    formLabel->setBuddy(coForm);
    seHeaderRow = new QSpinBox(this);
    // Header rows are 1-based, as the sheet numbers them.
    seHeaderRow->setRange(1, 1000000);
    auto* rowLabel = new QLabel(QStringLiteral("&Header row:"), this);
    rowLabel->setBuddy(seHeaderRow);
    tvColumns = new QTableWidget(0, 5, this);
    QStringList headers;
    for (const char* header : kColumnHeaders) headers << QString::fromLatin1(header);
    tvColumns->setHorizontalHeaderLabels(headers);
    tvColumns->verticalHeader()->setVisible(false);
    tvColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvColumns->setTabKeyNavigation(false);
    tvColumns->setWordWrap(false);
    tvColumns->horizontalHeader()->setStretchLastSection(true);
    lCounts = new QLabel(this);
    lCounts->setTextFormat(Qt::PlainText);
    bLoadMapping = new QPushButton(QStringLiteral("&Load Mapping..."), this);
    bSaveMapping = new QPushButton(QStringLiteral("Save &Mapping..."), this);
    bCheck = new QPushButton(QStringLiteral("&Check"), this);
    bSaveExtract = new QPushButton(QStringLiteral("Save as &Extract..."), this);
    bVerify = new QPushButton(QStringLiteral("&Verify and Save"), this);
    bClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {bLoadMapping, bSaveMapping, bCheck, bSaveExtract, bVerify, bClose}) {
        // Turned off so that Enter, for example after typing a header row, does not press
        // whichever button last had focus.
        button->setAutoDefault(false);
    }

    auto* formRow = new QHBoxLayout;
    formRow->addWidget(formLabel);
    formRow->addWidget(coForm);
    formRow->addSpacing(16);
    formRow->addWidget(rowLabel);
    formRow->addWidget(seHeaderRow);
    formRow->addStretch();
    formRow->addWidget(bLoadMapping);
    formRow->addWidget(bSaveMapping);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(bCheck);
    buttonRow->addWidget(bSaveExtract);
    buttonRow->addWidget(bVerify);
    buttonRow->addStretch();
    buttonRow->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lSheet);
    layout->addLayout(formRow);
    layout->addWidget(tvColumns, 1);
    layout->addWidget(lCounts);
    layout->addLayout(buttonRow);

    connect(coForm, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { coFormChange(); }); });
    // editingFinished rather than valueChanged, so that typing 12 does not preview row 1 and then
    // row 12.
    connect(seHeaderRow, &QSpinBox::editingFinished, this,
            [this] { Guarded([this] { seHeaderRowChange(); }); });
    connect(bLoadMapping, &QPushButton::clicked, this, [this] { Guarded([this] { bLoadMappingClick(); }); });
    connect(bSaveMapping, &QPushButton::clicked, this, [this] { Guarded([this] { bSaveMappingClick(); }); });
    connect(bCheck, &QPushButton::clicked, this, [this] { Guarded([this] { bCheckClick(); }); });
    connect(bSaveExtract, &QPushButton::clicked, this, [this] { Guarded([this] { bSaveExtractClick(); }); });
    connect(bVerify, &QPushButton::clicked, this, [this] { Guarded([this] { bVerifyClick(); }); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
}

void TfmColumnMapping::Guarded(const std::function<void()>& handler) {
    RunHandler(FDialogs, this, handler);
}

void TfmColumnMapping::Open(const std::string& sheetFile, const std::string& form) {
    FSheetFile = sheetFile;
    FDialogs.RememberFolderOf(sheetFile);
    // With no header row given, PreviewSheet picks one, and its proposed form is used below when
    // the caller's form is not offered.
    Preview(std::nullopt);
    std::string chosen = OfferedFormIndex(form) ? form : FPreview.proposedForm.value_or("");
    // Headers that match no form: the payroll form, which most sheets are kept for.
    if (chosen.empty()) chosen = "W-2";
    {
        // Blocked so that setting the form does not run coFormChange; Remap runs once below
        // instead.
        const QSignalBlocker blocker(coForm);
        coForm->setCurrentIndex(coForm->findText(DisplayText(chosen), Qt::MatchFixedString));
    }
    Remap(nullptr);
}

void TfmColumnMapping::Preview(std::optional<std::size_t> headerRow) {
    SheetOptions options;
    options.headerRow = headerRow;
    FPreview = PreviewSheet(FFiles, FSheetFile, options);
    // Blocked so the row written back is not taken as the user's edit.
    const QSignalBlocker blocker(seHeaderRow);
    seHeaderRow->setValue(static_cast<int>(FPreview.header.number));
    std::string where = "SHEET = " + FSheetFile;
    if (FPreview.sheetName) where += "  (worksheet " + *FPreview.sheetName + ")";
    lSheet->setText(QString::fromUtf8(where));
}

std::string TfmColumnMapping::FormName() const {
    // The combo's text converted with LocalBytes: the form name that every other call in this
    // dialog is given.
    return LocalBytes(coForm->currentText());
}

// The header cells matched anew: a mapping file's entries first, then captions and
// aliases. A header row that matches nothing shows every column unused.
void TfmColumnMapping::Remap(const MappingFile* map) {
    FCaptions = CaptionsOf(FormName());
    // Both vectors are rebuilt with one entry per header cell before mapping, so a column the
    // proposal does not name stays unused with "none".
    FChosen.clear();
    FFoundBy.clear();
    for (const SheetCell& cell : FPreview.header.cells) {
        static_cast<void>(cell);
        FChosen.emplace_back();
        FFoundBy.emplace_back("none");
    }
    try {
        const SheetMapping mapping = MapColumns(FPreview.header, FormName(), map);
        for (const ColumnMapping& column : mapping.columns) {
            // Mapped columns are 1-based: column 3 fills slot 2, and 0 or a column past the header
            // is skipped.
            if (column.column == 0 || column.column > FChosen.size()) continue;
            FChosen[column.column - 1] = column.index;
            FFoundBy[column.column - 1] = std::string(MatchSourceName(column.source));
        }
    } catch (const SheetFailure& failure) {
        // Only NothingMapped is absorbed, which leaves every column unused; any other SheetFailure
        // goes on to the caller.
        if (failure.Problem() != SheetProblem::NothingMapped) throw;
    }
    FillColumns();
}

QComboBox* TfmColumnMapping::FieldBox(int row) const {
    return qobject_cast<QComboBox*>(tvColumns->cellWidget(row, kFieldColumn));
}

void TfmColumnMapping::FillColumns() {
    // FFilling stays true until return, even on a throw, so FieldChosen ignores index changes
    // while the table is rebuilt.
    const QScopedValueRollback<bool> filling(FFilling, true);
    const auto& cells = FPreview.header.cells;
    tvColumns->setRowCount(static_cast<int>(cells.size()));
    // Combo entry 0 is "(not used)" and entry n + 1 is caption n, so an FChosen value of 4 selects
    // entry 5.
    QStringList fields{QString::fromLatin1(kNotUsed)};
    for (const std::string& caption : FCaptions) fields << DisplayText(caption);
    for (std::size_t at = 0; at < cells.size(); ++at) {
        const int row = static_cast<int>(at);
        tvColumns->setItem(row, kLetterColumn, ReadOnlyItem(QString::fromStdString(ColumnLetters(at + 1))));
        tvColumns->setItem(row, kHeaderColumn, ReadOnlyItem(QString::fromUtf8(cells[at].text)));
        QStringList values;
        if (at < FPreview.firstValues.size()) {
            for (const std::string& value : FPreview.firstValues[at]) values << QString::fromUtf8(value);
        }
        tvColumns->setItem(row, kValuesColumn, ReadOnlyItem(values.join(QStringLiteral(" | "))));
        auto* box = new QComboBox(tvColumns);
        box->addItems(fields);
        box->setCurrentIndex(FChosen[at] ? static_cast<int>(*FChosen[at]) + 1 : 0);
        // A column with an empty header cannot be mapped, because CurrentMap leaves such columns
        // out and a choice there would be lost.
        box->setEnabled(!cells[at].text.empty());
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, row] { Guarded([this, row] { FieldChosen(row); }); });
        tvColumns->setCellWidget(row, kFieldColumn, box);
        tvColumns->setItem(row, kFoundByColumn, ReadOnlyItem(QString::fromStdString(FFoundBy[at])));
    }
    tvColumns->resizeColumnsToContents();
    QHeaderView* header = tvColumns->horizontalHeader();
    for (const int column : {kHeaderColumn, kValuesColumn}) {
        // The header and sample columns are capped at 260 pixels, and the field column is kept at
        // least 240 wide.
        header->resizeSection(column, std::min(header->sectionSize(column), 260));
    }
    header->resizeSection(kFieldColumn, std::max(header->sectionSize(kFieldColumn), 240));
    UpdateCounts();
}

std::size_t TfmColumnMapping::MappedCount() const {
    std::size_t mapped = 0;
    for (const auto& chosen : FChosen) mapped += chosen ? 1 : 0;
    return mapped;
}

// Two columns for one field would be refused when the sheet is run: said at once.
void TfmColumnMapping::UpdateCounts() {
    std::vector<std::size_t> fields;
    for (const auto& chosen : FChosen) {
        if (chosen) fields.push_back(*chosen);
    }
    // Sorting puts equal field indexes side by side: [3, 0, 3] becomes [0, 3, 3], and
    // adjacent_find finds the pair.
    std::sort(fields.begin(), fields.end());
    const bool twice = std::adjacent_find(fields.begin(), fields.end()) != fields.end();
    std::string text = GroupedCount(MappedCount()) + " of " + GroupedCount(FChosen.size()) +
                       " columns mapped to fields of " + FormName() + "; " +
                       GroupedCount(FPreview.records) + " rows below the header row";
    if (twice) text += ". Two columns are mapped to one field: choose one.";
    lCounts->setText(DisplayText(text));
    // Save Mapping is disabled along with the run buttons, so a mapping with a field used twice
    // cannot be saved from here.
    const bool runnable = MappedCount() > 0 && !twice;
    for (QPushButton* button : {bCheck, bSaveExtract, bVerify, bSaveMapping}) button->setEnabled(runnable);
}

void TfmColumnMapping::FieldChosen(int row) {
    // Index changes made by FillColumns itself are ignored, as is a row outside the header.
    if (FFilling || row < 0 || row >= static_cast<int>(FChosen.size())) return;
    const int choice = FieldBox(row)->currentIndex();
    const auto at = static_cast<std::size_t>(row);
    // Entry 0 clears the column; entry 5 maps it to caption 4.
    FChosen[at] = choice > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(choice - 1)) : std::nullopt;
    FFoundBy[at] = "chosen";
    // The cell is updated in place so the table matches FFoundBy without a rebuild.
    tvColumns->item(row, kFoundByColumn)->setText(QStringLiteral("chosen"));
    UpdateCounts();
}

void TfmColumnMapping::coFormChange() {
    // A new form has other captions, so earlier choices cannot carry over: the header is mapped
    // afresh against the new form.
    Remap(nullptr);
}

void TfmColumnMapping::seHeaderRowChange() {
    const auto row = static_cast<std::size_t>(seHeaderRow->value());
    // editingFinished also fires when the box is left unchanged; the same row is not read again.
    if (row == FPreview.header.number) return;
    // The sheet is previewed at the typed row before mapping, so the header cells are that row's.
    Preview(row);
    Remap(nullptr);
}

// Every header with its field or, for a column not used, none: the mapping decides
// every column, as the user sees it.
MappingFile TfmColumnMapping::CurrentMap() const {
    MappingFile map;
    map.form = FormName();
    map.headerRow = FPreview.header.number;
    for (std::size_t at = 0; at < FChosen.size(); ++at) {
        const std::string& header = FPreview.header.cells[at].text;
        if (header.empty()) continue;
        // An unused column is written with an empty field name, and an index past the captions
        // counts as unused.
        map.columns.emplace_back(header, FChosen[at] && *FChosen[at] < FCaptions.size()
                                             ? FCaptions[*FChosen[at]]
                                             : std::string());
    }
    return map;
}

SheetOptions TfmColumnMapping::Options() const {
    SheetOptions options;
    options.form = FormName();
    options.headerRow = FPreview.header.number;
    // The run uses the map as shown rather than the proposal MapColumns made, so the user's
    // choices decide every column.
    options.map = CurrentMap();
    return options;
}

void TfmColumnMapping::bLoadMappingClick() {
    FileDialogRequest request;
    request.title = "Load Mapping";
    request.filters = kMappingFilters;
    request.defaultSuffix = "json";
    const std::optional<std::string> file = FDialogs.OpenFile(this, request);
    if (!file) return;
    const MappingFile map = ParseMappingFile(FFiles.ReadWholeFile(*file), *file);
    // The file's header row is previewed first, so the map is matched against that row's cells.
    if (map.headerRow && *map.headerRow != FPreview.header.number) Preview(*map.headerRow);
    if (map.form) {
        const int index = coForm->findText(DisplayText(*map.form), Qt::MatchFixedString);
        // A form that is not in the combo stops the load before the form or the mapping changes,
        // and the message names the file.
        if (index < 0) {
            throw Failure("The mapping file names the form " + *map.form +
                          ", which is not offered.\r\n\r\nMAP = " + *file);
        }
        // Blocked so that coFormChange does not remap without the file; Remap below applies the
        // file's entries first.
        const QSignalBlocker blocker(coForm);
        coForm->setCurrentIndex(index);
    }
    Remap(&map);
}

void TfmColumnMapping::bSaveMappingClick() {
    FileDialogRequest request;
    request.title = "Save Mapping";
    request.filters = kMappingFilters;
    request.defaultSuffix = "json";
    request.folder = FolderOfFile(FSheetFile);
    request.proposedName = MappingFileNameFor(FSheetFile);
    const std::optional<std::string> file = FDialogs.SaveFile(this, request);
    if (!file) return;
    const MappingFile map = CurrentMap();
    // The current map is run through MapColumns, and the file is written from the resolved
    // mapping; a SheetFailure from it is not caught here.
    const SheetMapping mapping = MapColumns(FPreview.header, FormName(), &map);
    FFiles.ReplaceFileLike(*file, MappingFileText(mapping), FSheetFile);
}

void TfmColumnMapping::bCheckClick() {
    // A missing action leaves the button doing nothing.
    if (FActions.check) FActions.check(FSheetFile, Options());
}

void TfmColumnMapping::bSaveExtractClick() {
    if (FActions.saveAsExtract) FActions.saveAsExtract(FSheetFile, Options());
}

void TfmColumnMapping::bVerifyClick() {
    if (FActions.verifyAndSave) FActions.verifyAndSave(FSheetFile, Options());
}

}  // namespace ql
