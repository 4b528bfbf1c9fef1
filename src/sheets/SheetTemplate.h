#pragma once
// The empty sheet a user fills in instead of writing a data extract: one header row, the
// checked fields' captions in catalogue order, as delimited text or as a workbook whose
// columns are formatted for what each field holds.

#include <string>
#include <string_view>
#include <vector>

#include "sheets/WorkbookWriting.h"

namespace ql {

// The workbook number format of a column that holds values of a field type code.
ColumnFormat ColumnFormatOf(char code);

// One cell of delimited text: quoted when it holds the delimiter, a quote or a line
// break, its quotes doubled.
std::string DelimitedCell(std::string_view text, char delimiter);
// The cells joined by the delimiter, ended by CR LF.
std::string DelimitedLine(const std::vector<std::string>& cells, char delimiter);

// `entries` are the checked fields' entries (code, then caption) in catalogue order.
// CSV: the header line alone, UTF-8 without byte-order mark.
std::string SheetTemplateCsv(const std::vector<std::string>& entries);
// Workbook: one worksheet named after the form, the header bold and frozen, each column
// formatted by its field's code.
WorkbookSheet SheetTemplateWorkbook(std::string_view formName,
                                    const std::vector<std::string>& entries);

}  // namespace ql
