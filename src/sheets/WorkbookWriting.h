#pragma once
// Writing a small Excel workbook (.xlsx): one worksheet, a bold frozen header row, and a
// number format per column so that Excel keeps what users type in it.

#include <string>
#include <vector>

#include "sheets/SheetReading.h"

namespace ql {

enum class ColumnFormat { General, Text, Date, TwoDecimals };

struct WorkbookSheet {
    std::string name = "Sheet1";
    std::vector<std::string> header;    // UTF-8
    std::vector<ColumnFormat> formats;  // one per header cell
    // Rows below the header: Text, Number (its text as in a cell), Boolean and Date
    // ("MMDDYYYY") cells; Empty cells are left out.
    std::vector<std::vector<SheetCell>> rows;
};

// The workbook's bytes; the same sheet gives the same bytes.
std::string WorkbookBytes(const WorkbookSheet& sheet);

}  // namespace ql
