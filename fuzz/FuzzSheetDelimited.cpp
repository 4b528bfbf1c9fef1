// Feeds arbitrary bytes as delimited text and holds the rows the streamed reader gives
// against a plain reading of the whole decoded text at once: the same rows with the same
// numbers and cells, the same failure (an unclosed quote where it began, undecodable text,
// too many columns), and every cell valid UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/DelimitedReader.h"
#include "sheets/SheetLimits.h"
#include "sheets/TextDecoding.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Expected {
    std::vector<ql::SheetRow> rows;
    bool fails = false;
    std::size_t failRow = 0, failColumn = 0;
};

// The whole text decoded at once; false when it cannot be.
bool DecodeWhole(std::string_view bytes, std::string& text) {
    ql::TextDecoder decoder(bytes, ql::DetectEncoding(bytes));
    try {
        for (auto piece = decoder.NextPiece(); !piece.empty(); piece = decoder.NextPiece()) text += piece;
    } catch (const ql::UndecodableText&) {
        return false;
    }
    return true;
}

void Keep(Expected& expected, std::vector<ql::SheetCell>& cells, std::size_t number) {
    while (!cells.empty() && cells.back().kind == ql::CellKind::Empty) cells.pop_back();
    if (!cells.empty()) expected.rows.push_back({number, cells});
    cells.clear();
}

// False when the row now has too many columns.
bool EndCell(std::vector<ql::SheetCell>& cells, std::string& cell) {
    cells.push_back(cell.empty() ? ql::SheetCell{} : ql::SheetCell{ql::CellKind::Text, cell});
    cell.clear();
    return cells.size() <= ql::sheet_limits::kMaxColumns;
}

// RFC 4180 over the whole text, one character at a time.
Expected ReadWhole(const std::string& text, char delimiter) {
    Expected expected;
    std::vector<ql::SheetCell> cells;
    std::string cell;
    std::size_t number = 1, quoteColumn = 0;
    bool quoted = false, started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') cell += c;
            else if (i + 1 < text.size() && text[i + 1] == '"') cell += '"', ++i;
            else quoted = false;
            continue;
        }
        if (c == '"' && !started) {
            quoted = started = true;
            quoteColumn = cells.size() + 1;
        } else if (c == delimiter) {
            if (!EndCell(cells, cell)) return {{}, true, number, 0};
            started = false;
        } else if (c == '\r' || c == '\n') {
            if (!EndCell(cells, cell)) return {{}, true, number, 0};
            Keep(expected, cells, number++);
            started = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cell += c;
            started = true;
        }
    }
    if (quoted) return {{}, true, number, quoteColumn};
    if ((started || !cells.empty()) && !EndCell(cells, cell)) return {{}, true, number, 0};
    Keep(expected, cells, number);
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char delimiter = ql::FindDelimiter(bytes);
    Check(delimiter == ',' || delimiter == ';' || delimiter == '\t');

    std::string text;
    const bool decodable = DecodeWhole(bytes, text);
    Check(ql::FirstInvalidUtf8(text) == std::string_view::npos);
    const Expected expected = ReadWhole(text, delimiter);

    const ql::FileContent content(bytes);
    std::vector<ql::SheetRow> rows;
    try {
        auto reader = ql::OpenSheet(content, ql::SheetFormat::Delimited);
        ql::SheetRow row;
        while (reader->NextRow(row)) rows.push_back(row);
    } catch (const ql::SheetError& error) {
        // Undecodable text fails at its row; otherwise the plain reading's failure.
        Check(!decodable || expected.fails);
        if (decodable) Check(error.Row() == expected.failRow && error.Column() == expected.failColumn);
        return 0;
    }
    Check(decodable && !expected.fails);
    Check(rows.size() == expected.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Check(rows[i].number == expected.rows[i].number);
        Check(rows[i].cells.size() == expected.rows[i].cells.size());
        for (std::size_t j = 0; j < rows[i].cells.size(); ++j) {
            Check(rows[i].cells[j].kind == expected.rows[i].cells[j].kind);
            Check(rows[i].cells[j].text == expected.rows[i].cells[j].text);
        }
    }
    return 0;
}
