#pragma once
// Reading a spreadsheet row by row: delimited text (CSV, tab-separated, Excel's
// "Unicode text") and Excel workbooks (.xlsx). Cells come out as UTF-8 text in the form
// a value of an extract would have; what the cells mean for a form is the mapping's
// business.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "extract/FileContent.h"

namespace ql {

enum class CellKind : std::uint8_t {
    Empty,
    Text,     // as written (delimited text: every non-empty cell)
    Number,   // a workbook number: whole numbers as digits, else the shortest decimal
              // that reads back as the same number, never with an exponent
    Boolean,  // "TRUE" or "FALSE"
    Date,     // a number whose format is a date format: "MMDDYYYY"
    Error,    // an error value or a formula without a cached value; text says which
};

struct SheetCell {
    CellKind kind = CellKind::Empty;
    std::string text;  // UTF-8; empty for Empty
    // Known to be ASCII without a line break or NUL (a reader that saw every byte says so;
    // false says nothing).
    bool plain = false;
};

struct SheetRow {
    std::size_t number = 0;        // as the spreadsheet shows it, counted from 1
    std::vector<SheetCell> cells;  // cells[0] is column A; trailing empty cells left out
};

// A sheet that cannot be read: the message is the user's, with where it went wrong when
// that is known (row and column counted from 1; 0 where not known).
class SheetError : public std::runtime_error {
public:
    SheetError(const std::string& message, std::size_t row = 0, std::size_t column = 0)
        : std::runtime_error(message), row_(row), column_(column) {}
    std::size_t Row() const { return row_; }
    std::size_t Column() const { return column_; }

private:
    std::size_t row_;
    std::size_t column_;
};

enum class SheetFormat {
    Extract,    // not a sheet: the module's own data extract
    Delimited,  // .csv .tsv .tab, and .txt when a form is given
    Workbook,   // .xlsx
    Refused,    // .xls .ods ...: SheetRefusal says what to do
};

// By the file's name (letter case ignored).
SheetFormat SheetFormatOf(std::string_view fileName, bool formGiven);
// The sentence for a refused file: save the sheet as .xlsx or CSV.
std::string SheetRefusal(std::string_view fileName);

// Rows in order; rows whose cells are all empty are left out (their numbers are
// skipped). Failures are thrown as SheetError, as soon as they are met.
class ISheetReader {
public:
    virtual ~ISheetReader() = default;
    // The next row that has a non-empty cell; false at the end.
    virtual bool NextRow(SheetRow& row) = 0;
    // The worksheet read; none for delimited text.
    virtual std::optional<std::string> SheetName() const = 0;
};

// `sheetName` chooses a workbook's worksheet (empty: the first); it must be empty for
// delimited text. The content must outlive the reader.
std::unique_ptr<ISheetReader> OpenSheet(const FileContent& content, SheetFormat format,
                                        const std::string& sheetName = {});

// "A" .. "Z", "AA" ... for a column counted from 1.
std::string ColumnLetters(std::size_t column);

}  // namespace ql
