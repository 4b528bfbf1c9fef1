#pragma once
// The lines of a data extract: one buffer, lines are views into it.
// A line ends at CR LF, a lone CR or a lone LF; LF CR is two line ends; a line end
// after the last line adds no empty line; a NUL byte ends the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// Walks the lines of a text, front to back.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    // The next line, or false at the end.
    bool Next(std::string_view& line);
    // Offset into the text of the next line's first byte.
    std::size_t Offset() const { return pos_; }

private:
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t NextOf(char ch, std::size_t& cached) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    // Positions of the next LF and CR at or after pos_ (text size when there is none);
    // remembered so that a text without CRs (or LFs) is searched for them only once.
    std::size_t nextLf_ = kUnknown;
    std::size_t nextCr_ = kUnknown;
};

class ExtractLines {
public:
    ExtractLines() = default;
    ExtractLines(const ExtractLines& other);
    ExtractLines(ExtractLines&& other) noexcept;
    ExtractLines& operator=(const ExtractLines& other);
    ExtractLines& operator=(ExtractLines&& other) noexcept;
    ~ExtractLines() = default;

    void Clear();
    // Takes the file's bytes; the text ends at the first NUL byte.
    void Assign(std::string bytes);

    // The text of the current lines (the whole file, or the data segment after
    // RestrictTo).
    std::string_view Text() const { return window_; }
    LineCursor Lines() const { return LineCursor(window_); }
    bool Empty() const { return window_.empty(); }
    // Line `index` (0-based), found by scanning from the top.
    std::optional<std::string_view> Line(std::size_t index) const;
    // Number of lines, found by scanning.
    std::size_t Count() const;
    // Keeps only the lines of `part`, which must be a sub-view of Text() that
    // starts and ends on line boundaries.
    void RestrictTo(std::string_view part);

private:
    std::size_t WindowOffset() const;

    std::string buffer_;
    std::string_view window_;
};

}  // namespace ql
