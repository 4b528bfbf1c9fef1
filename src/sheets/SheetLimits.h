#pragma once
// Bounds that keep a hostile or broken sheet from taking unbounded memory.

#include <cstddef>

namespace ql::sheet_limits {

inline constexpr std::size_t kMaxCellBytes = 16u << 20;   // one cell's text
inline constexpr std::size_t kMaxRowBytes = 24u << 20;    // all cells of one row
inline constexpr std::size_t kMaxColumns = 16384;         // "XFD", as spreadsheets have
inline constexpr std::size_t kMaxRows = 1048576;          // as spreadsheets have

}  // namespace ql::sheet_limits
