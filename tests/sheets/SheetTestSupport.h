#pragma once
// Reading a small sheet held in memory, and building workbooks part by part.

#include <string>
#include <utility>
#include <vector>

#include "sheets/SheetReading.h"

namespace ql::testing {

// Every row of the sheet; throws what the reader throws.
std::vector<SheetRow> ReadRows(const std::string& bytes, SheetFormat format, const std::string& sheetName = {});
// The cells of the rows as "kind:text" ("T:abc", "N:12", "B:TRUE", "D:01312019", "E:#N/A",
// "" for empty), one string per row, cells joined by "|", with the row's number first
// ("2: T:a|T:b").
std::vector<std::string> Describe(const std::vector<SheetRow>& rows);
// The SheetError's message, row and column, or "no error".
struct Failure {
    std::string message;
    std::size_t row = 0;
    std::size_t column = 0;
};
Failure FailureOf(const std::string& bytes, SheetFormat format, const std::string& sheetName = {});

// A workbook of the given parts (name, bytes), with the package's standard parts
// around a worksheet given as its <sheetData> content.
using Parts = std::vector<std::pair<std::string, std::string>>;
std::string ZipOf(const Parts& parts, int level = 6);
struct WorkbookParts {
    std::string sheetData;                 // the rows
    std::string sharedStrings;             // <si> items; none when empty
    std::string styles;                    // the whole styles part; none when empty
    std::string workbookPr;                // e.g. date1904="1"
    std::vector<std::string> sheetNames{"Sheet1"};
};
Parts StandardParts(const WorkbookParts& workbook);
std::string WorkbookOf(const WorkbookParts& workbook);

}  // namespace ql::testing
