#pragma once
// TfmColumnMapping: the Column Mapping window of a spreadsheet. It shows the form the
// sheet is for (the selector's, or the one its headers match best), the header row, and
// one row per sheet column: its letter, header, first three values, the form's field it
// fills (or "(not used)") and how that match was found. Mappings load from and save to
// the core's mapping files. Check, Save as Extract and Verify and Save go to the main
// window with the form, header row and mapping as shown.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "sheets/SheetMapping.h"
#include "sheets/SheetRun.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ql {

class IDialogs;
class IFileSystem;

class TfmColumnMapping : public QDialog {
    Q_OBJECT
public:
    // What the main window does with the sheet as mapped.
    struct Actions {
        std::function<void(const std::string& sheet, const SheetOptions& options)> check;
        std::function<void(const std::string& sheet, const SheetOptions& options)> saveAsExtract;
        std::function<void(const std::string& sheet, const SheetOptions& options)> verifyAndSave;
    };

    // The table's columns.
    static constexpr int kLetterColumn = 0;
    static constexpr int kHeaderColumn = 1;
    static constexpr int kValuesColumn = 2;
    static constexpr int kFieldColumn = 3;
    static constexpr int kFoundByColumn = 4;

    TfmColumnMapping(QWidget& owner, IDialogs& dialogs, IFileSystem& files, Actions actions);
    ~TfmColumnMapping() override;

    // Reads the sheet's header row and first values. `form`: the selector's form, used
    // when it is one; else the form the headers match best. Failures as SheetFailure.
    void Open(const std::string& sheetFile, const std::string& form);

    // The form, header row and mapping as the window shows them.
    SheetOptions Options() const;
    const std::string& SheetFile() const { return FSheetFile; }
    // Sheet columns mapped to a field, and the rows below the header.
    std::size_t MappedCount() const;
    std::size_t RowCount() const { return FPreview.records; }

    void coFormChange();
    void seHeaderRowChange();
    void FieldChosen(int row);
    void bLoadMappingClick();
    void bSaveMappingClick();
    void bCheckClick();
    void bSaveExtractClick();
    void bVerifyClick();

    QLabel* lSheet = nullptr;
    QComboBox* coForm = nullptr;
    QSpinBox* seHeaderRow = nullptr;
    QTableWidget* tvColumns = nullptr;
    QLabel* lCounts = nullptr;
    QPushButton* bLoadMapping = nullptr;
    QPushButton* bSaveMapping = nullptr;
    QPushButton* bCheck = nullptr;
    QPushButton* bSaveExtract = nullptr;
    QPushButton* bVerify = nullptr;
    QPushButton* bClose = nullptr;
    // The field chooser of a table row.
    QComboBox* FieldBox(int row) const;

private:
    void CreateControls();
    void Guarded(const std::function<void()>& handler);
    void Preview(std::optional<std::size_t> headerRow);
    void Remap(const MappingFile* map);
    void FillColumns();
    void UpdateCounts();
    std::string FormName() const;
    MappingFile CurrentMap() const;

    IDialogs& FDialogs;
    IFileSystem& FFiles;
    Actions FActions;
    std::string FSheetFile;
    SheetPreview FPreview;
    std::vector<std::string> FCaptions;                  // the form's, by catalogue index
    std::vector<std::optional<std::size_t>> FChosen;     // per header cell
    std::vector<std::string> FFoundBy;                   // per header cell
    bool FFilling = false;
};

}  // namespace ql
