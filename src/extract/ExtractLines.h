#pragma once
// The lines of a data extract: one buffer, lines are views into it.
// A line ends at CR LF, a lone CR or a lone LF; LF CR is two line ends; a line end
// after the last line adds no empty line; a NUL byte ends the text.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "FileContent.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QL_LINE_SCAN_SSE2 1
#else
#define QL_LINE_SCAN_SSE2 0
#endif

namespace ql {

namespace line_scan {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// High bit set in the bytes of `word` that are zero; exact up to the first such byte.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighBits;
}

// Offset of the first CR or LF at or after `from`; `size` when there is none. Eight
// bytes are tested at a time where the byte order allows it.
inline std::size_t FindLineEnd(const char* text, std::size_t from, std::size_t size) {
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + at, 8);
            const std::uint64_t ends =
                ZeroBytes(word ^ (kOnes * '\r')) | ZeroBytes(word ^ (kOnes * '\n'));
            if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
        }
    }
    for (; at < size; ++at) {
        if (text[at] == '\r' || text[at] == '\n') return at;
    }
    return size;
}

#if QL_LINE_SCAN_SSE2
// Bit i set when byte i of the 64 at `at` is a CR or an LF.
inline std::uint64_t LineEndsIn64(const char* at) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t ends = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
        ends |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)))
                << (16 * part);
    }
    return ends;
}
#endif

}  // namespace line_scan

// Number of lines of a text by the line rules above, counted without walking the lines
// one by one.
std::size_t CountLines(std::string_view text);
// The same, noting on the way the offset just after every `every`-th line end (every > 0):
// marks[k] is where line (k + 1) * every + 1 begins, as SkipLines would find it. Lines
// that end the text without a line end are counted but never marked. A long text is
// counted in `threads` parts at once.
std::size_t CountLines(std::string_view text, std::size_t every, std::vector<std::size_t>& marks,
                       unsigned threads = 1);

// Runs task(part) for every part from 0 to parts - 1, part 0 on the calling thread and
// each other on a thread of its own, and returns once all are done.
template <typename Task>
void RunInParts(unsigned parts, const Task& task) {
    std::vector<std::thread> others;
    for (unsigned part = 1; part < parts; ++part) others.emplace_back(task, part);
    task(0u);
    for (std::thread& other : others) other.join();
}

// Texts shorter than this are scanned on one thread: more would cost more than they save.
inline constexpr std::size_t kPartedScanBytes = std::size_t{1} << 22;
// Offset just after the first `lines` lines of a text and their line ends; the text's
// size when it has no more lines. Word by word, as CountLines.
std::size_t SkipLines(std::string_view text, std::size_t lines);

// What one scan of a long text found, group by group of kIndexGroupBytes bytes from the
// text's start: each group's line ends (counted as in the text as a whole) and whether it
// holds a "{". Only groups that end before the text does are indexed; whatever follows
// them is scanned when asked about.
struct LineIndex {
    const char* base = nullptr;        // where group 0 begins
    std::vector<std::uint32_t> ends;   // line ends per group
    std::vector<std::uint8_t> braces;  // 1 where the group holds a "{"
};
// The bytes of a group, of the index and of a line count in parts alike.
inline constexpr std::size_t kIndexGroupBytes = std::size_t{16} << 10;

// CountLines with marks, of a part of the text that `index` was made of: the groups the
// index holds are not scanned again.
std::size_t CountLines(std::string_view part, std::size_t every, std::vector<std::size_t>& marks,
                       const LineIndex& index);
// Offset (into `text`) of the first "{" at or after `from` in [from, to), or `to`; the groups
// of `index` (made of a text that `text` is part of) that hold none are passed over.
std::size_t FindBrace(std::string_view text, std::size_t from, std::size_t to,
                      const LineIndex& index);

// Walks the lines of a text, front to back.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    // The next line, or false at the end. Inline: it runs once per line of an extract.
    bool Next(std::string_view& line) {
        const std::size_t size = text_.size();
        if (pos_ >= size) return false;
        const std::size_t end = FindLineEnd(pos_);
        line = std::string_view(text_.data() + pos_, end - pos_);
        if (end == size) {
            pos_ = size;
        } else if (text_[end] == '\r' && end + 1 < size && text_[end + 1] == '\n') {
            pos_ = end + 2;
        } else {
            pos_ = end + 1;
        }
        return true;
    }
    // Offset into the text of the next line's first byte.
    std::size_t Offset() const { return pos_; }

private:
    // Offset of the first CR or LF at or after `from`; the text's size when there is none.
    // Where the processor offers it, the CRs and LFs of 64 bytes are found at once and
    // kept for the lines that follow: a short line then costs no search of its own.
    std::size_t FindLineEnd(std::size_t from) {
#if QL_LINE_SCAN_SSE2
        if (from - block_ < 64) {
            const std::uint64_t ahead = ends_ >> (from - block_);
            if (ahead != 0) return from + static_cast<std::size_t>(std::countr_zero(ahead));
        }
        for (; from + 64 <= text_.size(); from += 64) {
            block_ = from;
            ends_ = line_scan::LineEndsIn64(text_.data() + from);
            if (ends_ != 0) return from + static_cast<std::size_t>(std::countr_zero(ends_));
        }
#endif
        return line_scan::FindLineEnd(text_.data(), from, text_.size());
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t block_ = 0;    // where the 64 bytes of ends_ begin
    std::uint64_t ends_ = 0;   // their CRs and LFs, bit i for byte block_ + i
};

class ExtractLines {
public:
    ExtractLines() = default;
    ExtractLines(const ExtractLines&) = default;
    ExtractLines& operator=(const ExtractLines&) = default;
    // The moved-from lines are empty.
    ExtractLines(ExtractLines&& other) noexcept
        : content_(std::move(other.content_)),
          window_(std::exchange(other.window_, {})),
          index_(std::exchange(other.index_, {})) {}
    ExtractLines& operator=(ExtractLines&& other) noexcept {
        content_ = std::move(other.content_);
        window_ = std::exchange(other.window_, {});
        index_ = std::exchange(other.index_, {});
        return *this;
    }
    ~ExtractLines() = default;

    void Clear();
    // Takes the file's bytes; the text ends at the first NUL byte, looked for in `threads`
    // parts at once in a long text, which is indexed on the way.
    void Assign(FileContent content, unsigned threads = 1);
    void Assign(std::string bytes) { Assign(FileContent(std::move(bytes))); }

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
    // The index of the text Assign took (empty for a short one): it holds for every part
    // of it.
    const LineIndex& Index() const { return index_; }

private:
    FileContent content_;
    std::string_view window_;
    LineIndex index_;
};

}  // namespace ql
