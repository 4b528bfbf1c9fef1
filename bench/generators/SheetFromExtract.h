#pragma once
// A data extract written out as the spreadsheet a user could have kept instead: the
// supplied fields as columns (in any order, among columns of other data), one row per
// recipient record, as delimited text in each encoding and delimiter a spreadsheet
// program saves, or as a workbook whose amounts, whole numbers and dates are typed cells.
// The sheet read with its fields' captions as headers gives back the extract's values.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/WorkbookWriting.h"

namespace ql::bench {

// An extract's FORM, the catalogue indices its KEY selects and its records' values.
struct ExtractRecords {
    std::string form;
    std::size_t formFields = 0;
    std::vector<std::size_t> selected;              // catalogue indices, ascending
    std::vector<std::vector<std::string>> records;  // one value per selected field
};
// Reads an extract as the generator writes it (CR LF lines, a well-formed KEY).
ExtractRecords ReadExtractRecords(std::string_view extract);

enum class TextEncoding {
    Utf8,         // no byte-order mark
    Utf8Bom,      // a spreadsheet program's "CSV UTF-8"
    Utf16LeBom,   // its "Unicode text"
    Windows1252,  // its plain "CSV": the extract's own bytes
};

struct SheetLayout {
    TextEncoding encoding = TextEncoding::Utf8;
    char delimiter = ',';
    std::uint64_t seed = 1;
    bool shuffled = true;          // the columns in an order of the seed's
    std::size_t extraColumns = 0;  // columns of other data, mapped to no field
    bool blankRows = false;        // empty rows above the header and between records
    bool headerVariants = false;   // headers in other letter case and punctuation
    bool typedCells = true;        // workbook: numbers and dates as typed cells
    bool renamedHeaders = false;   // "Data 1", "Data 2" ...: only a mapping file maps them
};

// Where the sheet put the extract's values.
struct SheetPlacement {
    std::size_t headerRow = 1;
    std::vector<std::size_t> columnOfField;  // by catalogue index; column from 1, 0: none
    std::vector<std::size_t> rowOfRecord;    // record k (from 1) at k - 1
    std::vector<std::string> header;         // UTF-8, in column order
};

// The columns and rows of the sheet, without the file's bytes.
SheetPlacement PlaceSheet(const ExtractRecords& extract, const SheetLayout& layout);

// Delimited text, every line ended by CR LF.
std::string DelimitedSheet(const ExtractRecords& extract, const SheetLayout& layout,
                           SheetPlacement* placement = nullptr);
// A workbook's content (WorkbookBytes makes its bytes); blank rows only between records.
WorkbookSheet WorkbookOfExtract(const ExtractRecords& extract, const SheetLayout& layout,
                                SheetPlacement* placement = nullptr);

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become the
// control characters of the same number.
std::string Windows1252ToUtf8(std::string_view bytes);

// The cell a workbook holds for a value of a field of `code`: a number when the text is
// the number's shortest form (codes c, C, w, #), a date when it is a date as MMDDYYYY
// (codes D, d, b), text otherwise; Empty for an empty value.
SheetCell TypedCell(char code, const std::string& value);

}  // namespace ql::bench
