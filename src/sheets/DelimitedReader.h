#pragma once
// Delimited text (CSV, tab-separated, Excel's "Unicode text"): RFC 4180 quoting, the
// delimiter found from the header line, the encoding from the bytes.

#include <memory>

#include "sheets/SheetReading.h"

namespace ql {

// The delimiter of the first line that has a cell: the most frequent of tab, comma and
// semicolon outside quotes (ties go to tab, then comma, then semicolon); a comma when
// there is none.
char FindDelimiter(std::string_view bytes);

std::unique_ptr<ISheetReader> OpenDelimited(const FileContent& content);

}  // namespace ql
