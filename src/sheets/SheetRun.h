#pragma once
// Running a sheet as its equivalent data extract: the mapped cells of every row become
// the values of one recipient record, written as an extract's text (FORM, KEY, the
// values in catalogue order between the data markers) and handed to the same
// verification, so that every rule, notice, total and the import file are those of the
// extract. The sheet row of every record and the column of every selected field are
// kept, so that every error and notice points at the user's own cell.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/ExtractReport.h"
#include "extract/FileContent.h"
#include "extract/Ports.h"
#include "extract/VerificationRun.h"
#include "sheets/SheetMapping.h"
#include "sheets/SheetReading.h"
#include "values/FieldTypes.h"

namespace ql {

// What the user said about a sheet (the console tool's --form, --map, --sheet,
// --header-row; the window's Column Mapping window).
struct SheetOptions {
    std::string form;                       // required to convert; a map file may name it
    std::optional<std::string> mapFile;     // a mapping file's name
    std::optional<MappingFile> map;         // or its content, already read
    std::string sheetName;                  // a workbook's worksheet; empty: the first
    std::optional<std::size_t> headerRow;   // counted from 1; none: the first non-empty row
    // Opens the reader (tests give one of their own); empty: OpenSheet.
    std::function<std::unique_ptr<ISheetReader>(const FileContent&, SheetFormat,
                                                const std::string&)>
        open;
    // Told the mapping in effect once it is made, before any value (to print or save it).
    std::function<void(const SheetMapping&)> mapped;
    // A large delimited file is read in parts on several threads: how many (0: one per
    // processor) and how many bytes a part has (0: 1 MiB).
    unsigned threads = 0;
    std::size_t partBytes = 0;
};

// The sheet as the Column Mapping window shows it before anything is converted.
struct SheetPreview {
    std::optional<std::string> sheetName;       // none for delimited text
    SheetRow header;                            // the header row
    std::vector<std::vector<std::string>> firstValues;  // per header cell: up to 3 values
    std::size_t records = 0;                    // rows after the header with a cell
    std::optional<std::string> proposedForm;    // BestMatchingForm of the header
};

// Reads the whole sheet once, keeping only the first three values of each column.
// Failures as SheetFailure (Unreadable, SheetNotFound, NoHeaderRow).
SheetPreview PreviewSheet(IFileSystem& files, const std::string& sheetFile,
                          const SheetOptions& options);

// A problem found while a cell was made a value: an error at its cell (a character
// without a Windows-1252 byte, a line break, a data marker, an error value of a workbook)
// or the notice that leading zeros were put back.
struct CellFinding {
    std::size_t record = 0;    // counted from 1
    std::size_t position = 0;  // within the record, counted from 1
    bool error = true;         // false: zeros-restored notice
    std::string reason;        // an error's reason, "line break in a cell"
    std::string phrase;        // an error's phrase for verify's message, ending in a blank
    std::string value;         // the cell as read, Windows-1252 where it can be
    std::string stored;        // a notice's value with its zeros
};

// The equivalent extract of a sheet, and where its values came from.
struct SheetExtract {
    std::string sheetFile;
    std::optional<std::string> sheetName;  // the worksheet read; none for delimited text
    SheetMapping mapping;
    std::size_t fieldsPerRecord = 0;       // the mapped columns
    FileContent text;                      // the extract's bytes (a scratch file when large)
    std::size_t records = 0;
    std::vector<std::uint32_t> rowOfRecord;  // sheet row of record k at k - 1
    std::vector<CellFinding> findings;       // in record order, then position order;
                                             // the first kReportDetailLimit of them
    std::size_t cellErrors = 0;              // all of them, kept or not
    std::size_t cellNotices = 0;

    // The extract's line of record `record`'s value `position` (both from 1).
    std::size_t LineOf(std::size_t record, std::size_t position) const;
    // The sheet row of the value on `line` of the extract; 0 for a line that holds none.
    std::size_t RowOfLine(std::size_t line) const;
    // The column (from 1) of the selected field at `position` (from 1).
    std::size_t ColumnOfPosition(std::size_t position) const;
    // "ROW 7, COLUMN C (Emp SSN)"
    std::string CellText(std::size_t record, std::size_t position) const;
};

// Reads, maps and converts the sheet. The extract goes to a scratch file that the system
// removes (IFileSystem::NewScratchFile) once it is larger than kSheetExtractInMemory.
// Failures as SheetFailure.
inline constexpr std::size_t kSheetExtractInMemory = std::size_t{8} << 20;
SheetExtract MakeSheetExtract(IFileSystem& files, const std::string& sheetFile,
                              const SheetOptions& options);

// The first error at a cell, if any (record and position order).
const CellFinding* FirstCellError(const SheetExtract& extract);

// The extract file the `sheet` command writes by default: the sheet's name with ".txt"
// ("pay.csv" -> "pay.txt"; "pay.txt" -> "pay.extract.txt", never the sheet itself).
std::string DefaultExtractFileFor(const std::string& sheetFile);
// The name whose import file a sheet's verification writes: the sheet's folder and name
// with ".txt", so that the import file is "2019DM_" + that name.
std::string ImportNameFor(const std::string& sheetFile);

// The report of a check of the sheet: that of its equivalent extract, every entry with its
// row and column, the cell findings in line order, and `sheet` set. A sheet failure gives
// rule "SHEET" and its message.
ExtractReport CheckSheet(IFileSystem& files, const std::string& sheetFile,
                         const SheetOptions& options, const ValueContext& context,
                         IVerificationFeedback& feedback,
                         std::size_t detailLimit = kReportDetailLimit);

// Verifies the sheet as its equivalent extract with `run` (which must use `files`): the
// first error in record order stops it as a rejected value does, with the message of an
// extract, "SHEET = " for "EXTRACT = " and "ROW r, COLUMN X (header)" on the line before.
// After it, run.SaveImportFile writes "2019DM_<sheet name>.txt" beside the sheet.
// `files` must be a SheetFiles, through which the run reads the equivalent extract.
// With `everyError`, every error is told in record order, each with its cell's text
// ("ROW 7, COLUMN C (Emp SSN)"), and a run that had any ends with SilentAbort.
class SheetFiles;
using SheetErrorSink = std::function<void(const std::string& cell, const ValueError& error)>;
void VerifySheet(VerificationRun& run, SheetFiles& files, const std::string& sheetFile,
                 const SheetOptions& options, const ValueContext& context,
                 IVerificationFeedback& feedback, OutputPlan plan = OutputPlan::Save,
                 const SheetErrorSink& everyError = {});

// The import instructions of a sheet's run name the sheet, not its equivalent extract.
std::string SheetInstructions(std::string_view text, std::string_view importName,
                              std::string_view sheetFile);

// The file system a sheet's run goes through: the sheet's import name reads as its
// equivalent extract; every other call goes to the system's.
class SheetFiles final : public IFileSystem {
public:
    explicit SheetFiles(IFileSystem& system) : system_(system) {}
    void Present(const std::string& name, const SheetExtract& extract);

    std::string ReadWholeFile(const std::string& path) override;
    FileContent ReadFile(const std::string& path) override;
    bool IsExistingFile(const std::string& path) override;
    void ReplaceFile(const std::string& path, std::string_view bytes) override;
    void ReplaceFileLike(const std::string& path, std::string_view bytes,
                         const std::string& model) override;
    void ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                 const std::string& model) override;
    std::unique_ptr<IPendingFile> BeginFile(const std::string& path,
                                            const std::string& model) override;
    std::unique_ptr<IScratchFile> NewScratchFile() override { return system_.NewScratchFile(); }

private:
    const std::string& ModelFor(const std::string& model) const;
    IFileSystem& system_;
    std::string name_;
    std::string sheetFile_;
    FileContent content_;
};

// A message of the equivalent extract made the sheet's: "EXTRACT = <name>" becomes
// "SHEET = <sheet>", with `cellLine` ("ROW 7, COLUMN C (Emp SSN)") on the line before
// it when given.
std::string SheetMessage(std::string_view message, std::string_view importName,
                         std::string_view sheetFile, std::string_view cellLine = {});

}  // namespace ql
