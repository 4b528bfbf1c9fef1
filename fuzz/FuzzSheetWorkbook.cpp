// Feeds arbitrary bytes as an Excel workbook (the first worksheet, and one chosen by a
// name): reading either gives rows or fails with a SheetError, never anything else, and
// every row it gives is well formed: numbers in order and in range, no trailing empty
// cell, and each cell of its kind's form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheets/CellValues.h"
#include "sheets/SheetLimits.h"
#include "sheets/SheetReading.h"
#include "sheets/TextDecoding.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool IsDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

void CheckCell(const ql::SheetCell& cell) {
    Check(ql::FirstInvalidUtf8(cell.text) == std::string_view::npos);
    switch (cell.kind) {
    case ql::CellKind::Empty: Check(cell.text.empty()); break;
    case ql::CellKind::Text: Check(!cell.text.empty()); break;
    case ql::CellKind::Number: {
        Check(cell.text.find_first_of("eE+") == std::string::npos);
        const auto value = ql::ParseNumber(cell.text);
        Check(value.has_value() && ql::NumberText(*value) == cell.text);
        break;
    }
    case ql::CellKind::Boolean: Check(cell.text == "TRUE" || cell.text == "FALSE"); break;
    case ql::CellKind::Date: Check(cell.text.size() == 8 && IsDigits(cell.text)); break;
    case ql::CellKind::Error: break;
    }
}

void ReadAll(const ql::FileContent& content, const std::string& sheetName) {
    try {
        auto reader = ql::OpenSheet(content, ql::SheetFormat::Workbook, sheetName);
        Check(reader->SheetName().has_value());
        if (!sheetName.empty()) Check(*reader->SheetName() == sheetName);
        ql::SheetRow row;
        std::size_t last = 0;
        while (reader->NextRow(row)) {
            Check(row.number > last && row.number <= ql::sheet_limits::kMaxRows);
            last = row.number;
            Check(!row.cells.empty() && row.cells.size() <= ql::sheet_limits::kMaxColumns);
            Check(row.cells.back().kind != ql::CellKind::Empty);
            for (const auto& cell : row.cells) CheckCell(cell);
        }
    } catch (const ql::SheetError& error) {
        Check(error.what()[0] != '\0');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ql::FileContent content(std::string(reinterpret_cast<const char*>(data), size));
    ReadAll(content, {});
    ReadAll(content, "Sheet2");
    return 0;
}
