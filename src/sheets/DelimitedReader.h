#pragma once
// Delimited text (CSV, tab-separated, Excel's "Unicode text"): RFC 4180 quoting, the
// delimiter found from the header line, the encoding from the bytes.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "sheets/SheetReading.h"

namespace ql {

// The delimiter of the first line that has a cell: the most frequent of tab, comma and
// semicolon outside quotes (ties go to tab, then comma, then semicolon); a comma when
// there is none.
char FindDelimiter(std::string_view bytes);

std::unique_ptr<ISheetReader> OpenDelimited(const FileContent& content);

// ---- the rest of a large file in parts, each read on a thread of its own

// What a delimited reader has yet to read, where that can be cut into parts: UTF-8 text,
// whose line breaks and quotes are single bytes of their own.
struct DelimitedRest {
    std::string_view text;    // the bytes after the last row read
    bool checked = true;      // the bytes are known to be valid UTF-8
    char delimiter = ',';
    std::size_t rowsBefore = 0;  // the rows the reader has counted
};

// None for a reader of another kind or of text in another encoding.
std::optional<DelimitedRest> RestOfDelimited(const ISheetReader& reader);

// The end of the part of `text` that begins at `from`: the first line break at least
// `bytes` on that quote counting finds outside quotes, or the end of the text; npos when
// there is none within another `bytes` (a long record, or quotes that mislead the count:
// the rest is better read on one thread, which holds a row at a time). A quote within an
// unquoted cell can mislead the count; a reader of such a part then finds its last cell
// unclosed and fails.
std::size_t EndOfPart(std::string_view text, std::size_t from, std::size_t bytes);

// A reader of a part that begins where a record begins; its rows are counted on from
// `rowsBefore`, failures as for the whole file.
std::unique_ptr<ISheetReader> OpenDelimitedPart(const DelimitedRest& rest, std::string_view part,
                                                std::size_t rowsBefore);
// The rows a part's reader has counted, empty ones included (rowsBefore with them).
std::size_t RowsCounted(const ISheetReader& partReader);

}  // namespace ql
