#include "extract/ExtractLines.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ql {

namespace {

// Offset of `ch` in `text` at or after `from`; the text's size when absent.
std::size_t FindByte(std::string_view text, char ch, std::size_t from) {
    const void* hit = std::memchr(text.data() + from, ch, text.size() - from);
    if (hit == nullptr) return text.size();
    return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Full;

// High bit set in exactly the bytes of `word` that are zero.
constexpr std::uint64_t ExactZeroBytes(std::uint64_t word) {
    return ~(((word & kLowSevenBits) + kLowSevenBits) | word) & line_scan::kHighBits;
}

std::uint64_t Load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// Number of bytes flagged in a mask of byte high bits: the flags summed by a multiply,
// cheaper than a population count where the processor has no instruction for it.
constexpr std::size_t CountFlags(std::uint64_t highBits) {
    return static_cast<std::size_t>(((highBits >> 7) * line_scan::kOnes) >> 56);
}

bool IsLineEnd(char ch) {
    return ch == '\r' || ch == '\n';
}

}  // namespace

// Every LF ends a line, and every CR that no LF follows; a last line without a line end
// counts too.
std::size_t CountLines(std::string_view text) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    constexpr std::uint64_t kCrs = line_scan::kOnes * '\r';
    constexpr std::uint64_t kLfs = line_scan::kOnes * '\n';
    std::size_t ends = 0;
    std::size_t at = 0;
    for (; at + 9 <= size; at += 8) {
        const std::uint64_t word = Load(bytes + at);
        const std::uint64_t next = Load(bytes + at + 1);
        const std::uint64_t lfs = ExactZeroBytes(word ^ kLfs);
        const std::uint64_t loneCrs = ExactZeroBytes(word ^ kCrs) & ~ExactZeroBytes(next ^ kLfs);
        ends += CountFlags(lfs) + CountFlags(loneCrs);
    }
    for (; at < size; ++at) {
        if (bytes[at] == '\n') ++ends;
        if (bytes[at] == '\r' && (at + 1 == size || bytes[at + 1] != '\n')) ++ends;
    }
    if (size > 0 && !IsLineEnd(bytes[size - 1])) ++ends;
    return ends;
}

std::size_t SkipLines(std::string_view text, std::size_t lines) {
    if (lines == 0) return 0;
    const char* bytes = text.data();
    const std::size_t size = text.size();
    constexpr std::uint64_t kCrs = line_scan::kOnes * '\r';
    constexpr std::uint64_t kLfs = line_scan::kOnes * '\n';
    std::size_t left = lines;  // line ends still to pass
    std::size_t at = 0;
    for (; at + 9 <= size; at += 8) {
        const std::uint64_t word = Load(bytes + at);
        const std::uint64_t next = Load(bytes + at + 1);
        std::uint64_t ends = ExactZeroBytes(word ^ kLfs) |
                             (ExactZeroBytes(word ^ kCrs) & ~ExactZeroBytes(next ^ kLfs));
        const std::size_t count = CountFlags(ends);
        if (count < left) {
            left -= count;
            continue;
        }
        // The line end sought is among these eight bytes: drop the ones before it, the
        // first byte in memory being the lowest where the byte order allows; else the
        // bytes are looked at one by one from here.
        if constexpr (std::endian::native != std::endian::little) break;
        for (; left > 1; --left) ends &= ends - 1;
        return at + static_cast<std::size_t>(std::countr_zero(ends)) / 8 + 1;
    }
    for (; at < size; ++at) {
        const bool end = bytes[at] == '\n' ||
                         (bytes[at] == '\r' && (at + 1 == size || bytes[at + 1] != '\n'));
        if (end && --left == 0) return at + 1;
    }
    return size;
}

void ExtractLines::Clear() {
    content_ = FileContent();
    window_ = std::string_view();
}

void ExtractLines::Assign(FileContent content) {
    content_ = std::move(content);
    const std::string_view all = content_.View();
    window_ = all.substr(0, FindByte(all, '\0', 0));
}

std::optional<std::string_view> ExtractLines::Line(std::size_t index) const {
    LineCursor cursor = Lines();
    std::string_view line;
    for (std::size_t i = 0; cursor.Next(line); ++i) {
        if (i == index) return line;
    }
    return std::nullopt;
}

std::size_t ExtractLines::Count() const {
    return CountLines(window_);
}

void ExtractLines::RestrictTo(std::string_view part) {
    window_ = part;
}

}  // namespace ql
