#include "extract/ExtractLines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ql {

namespace {

// Offset of the first NUL in `text`; the text's size when it holds none.
std::size_t FindNul(std::string_view text) {
    const void* hit = std::memchr(text.data(), '\0', text.size());
    return hit == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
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

// Whether the byte at `at` ends a line: every LF does, and every CR that no LF follows.
bool EndsLineAt(const char* bytes, std::size_t at, std::size_t size) {
    return bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == size || bytes[at + 1] != '\n'));
}

// The line ends among the bytes [from, to) of a text of `size` bytes (a CR just before `to`
// looks at the byte after it). Sixteen bytes at a time where the processor offers it, the
// ends of up to 255 such blocks summed per byte lane before they are added up; else eight
// at a time.
std::size_t CountLineEnds(const char* bytes, std::size_t from, std::size_t to, std::size_t size) {
    std::size_t ends = 0;
    std::size_t at = from;
#if QL_LINE_SCAN_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto fits = [&] { return at + 16 <= to && at + 17 <= size; };
    while (fits()) {
        __m128i lanes = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && fits(); ++blocks, at += 16) {
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
            const __m128i lfs = _mm_cmpeq_epi8(word, lf);
            const __m128i loneCrs =
                _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(word, cr));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(lfs, loneCrs));  // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        ends += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#else
    constexpr std::uint64_t kCrs = line_scan::kOnes * '\r';
    constexpr std::uint64_t kLfs = line_scan::kOnes * '\n';
    for (; at + 8 <= to && at + 9 <= size; at += 8) {
        const std::uint64_t word = Load(bytes + at);
        const std::uint64_t next = Load(bytes + at + 1);
        const std::uint64_t lfs = ExactZeroBytes(word ^ kLfs);
        const std::uint64_t loneCrs = ExactZeroBytes(word ^ kCrs) & ~ExactZeroBytes(next ^ kLfs);
        ends += CountFlags(lfs) + CountFlags(loneCrs);
    }
#endif
    for (; at < to; ++at) {
        if (EndsLineAt(bytes, at, size)) ++ends;
    }
    return ends;
}

// What a group of a long text holds: its line ends, and whether it holds a NUL or a "{".
struct GroupScan {
    std::size_t ends = 0;
    bool nul = false;
    bool brace = false;
};

// The bytes [from, to) of a text of `size` bytes, its line ends as CountLineEnds counts
// them. A group is small enough to stay in the processor's cache: the looks for a NUL and a
// "{" after the count read it from there.
GroupScan ScanGroup(const char* bytes, std::size_t from, std::size_t to, std::size_t size) {
    GroupScan scan;
    scan.ends = CountLineEnds(bytes, from, to, size);
    scan.nul = std::memchr(bytes + from, '\0', to - from) != nullptr;
    scan.brace = std::memchr(bytes + from, '{', to - from) != nullptr;
    return scan;
}

// A last line without a line end counts too.
std::size_t UnendedLastLine(std::string_view text) {
    return !text.empty() && !IsLineEnd(text.back()) ? 1 : 0;
}

// Adds up the line ends of a text's groups in order and marks every `every`-th one: where
// a mark is due in a group, the lines before it are skipped a word at a time.
class LineMarks {
public:
    LineMarks(std::string_view text, std::size_t every, std::vector<std::size_t>& marks)
        : text_(text), every_(every), due_(every), marks_(marks) {}
    // The group of `ends` line ends that begins at `from`.
    void Add(std::size_t from, std::size_t ends) {
        const std::size_t linesAfter = lines_ + ends;
        while (due_ <= linesAfter) {
            from += SkipLines(text_.substr(from), due_ - lines_);
            marks_.push_back(from);
            lines_ = due_;
            due_ += every_;
        }
        lines_ = linesAfter;
    }
    // Every line, a last one without a line end included.
    std::size_t Lines() const { return lines_ + UnendedLastLine(text_); }

private:
    std::string_view text_;
    std::size_t every_;
    std::size_t due_;  // the line end to mark next
    std::size_t lines_ = 0;
    std::vector<std::size_t>& marks_;
};

}  // namespace

std::size_t CountLines(std::string_view text) {
    return CountLineEnds(text.data(), 0, text.size(), text.size()) + UnendedLastLine(text);
}

// The line ends are counted group by group, the groups shared out among the parts; then
// the groups' counts are added up in order, marking on the way.
std::size_t CountLines(std::string_view text, std::size_t every, std::vector<std::size_t>& marks,
                       unsigned threads) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    const std::size_t groups = (size + kIndexGroupBytes - 1) / kIndexGroupBytes;
    std::vector<std::size_t> groupEnds(groups);
    const unsigned parts = size < kPartedScanBytes ? 1 : std::max(1u, threads);
    RunInParts(parts, [&](unsigned part) {
        const std::size_t last = part + 1 == parts ? groups : groups / parts * (part + 1);
        for (std::size_t group = groups / parts * part; group < last; ++group) {
            const std::size_t at = group * kIndexGroupBytes;
            groupEnds[group] = CountLineEnds(bytes, at, std::min(size, at + kIndexGroupBytes), size);
        }
    });
    LineMarks counted(text, every, marks);
    for (std::size_t group = 0; group < groups; ++group) {
        counted.Add(group * kIndexGroupBytes, groupEnds[group]);
    }
    return counted.Lines();
}

std::size_t CountLines(std::string_view part, std::size_t every, std::vector<std::size_t>& marks,
                       const LineIndex& index) {
    constexpr std::size_t kGroup = kIndexGroupBytes;
    if (index.base == nullptr) return CountLines(part, every, marks, 1);
    const auto begin = static_cast<std::size_t>(part.data() - index.base);
    const std::size_t end = begin + part.size();
    // The groups wholly inside the part whose last byte is not the part's: a CR there
    // looks at the byte after it as the part does.
    const std::size_t first = (begin + kGroup - 1) / kGroup;
    const std::size_t last = std::min(end > 0 ? (end - 1) / kGroup : 0, index.ends.size());
    if (first >= last) return CountLines(part, every, marks, 1);
    LineMarks counted(part, every, marks);
    const std::size_t head = first * kGroup - begin;
    counted.Add(0, CountLineEnds(part.data(), 0, head, part.size()));
    for (std::size_t group = first; group < last; ++group) {
        counted.Add(group * kGroup - begin, index.ends[group]);
    }
    const std::size_t tail = last * kGroup - begin;
    counted.Add(tail, CountLineEnds(part.data(), tail, part.size(), part.size()));
    return counted.Lines();
}

std::size_t FindBrace(std::string_view text, std::size_t from, std::size_t to,
                      const LineIndex& index) {
    constexpr std::size_t kGroup = kIndexGroupBytes;
    const std::size_t begin =
        index.base == nullptr ? 0 : static_cast<std::size_t>(text.data() - index.base);
    std::size_t at = from;
    while (at < to) {
        const std::size_t group = (begin + at) / kGroup;
        const bool indexed = group < index.braces.size();
        const std::size_t stop = indexed ? std::min(to, (group + 1) * kGroup - begin) : to;
        if (!indexed || index.braces[group] != 0) {
            const void* hit = std::memchr(text.data() + at, '{', stop - at);
            if (hit != nullptr) return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        }
        at = stop;
    }
    return to;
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
    index_ = LineIndex();
}

// A long text is read once, in parts at once: its groups' line ends, "{"s and NULs. The
// text ends at the first NUL; the groups before the one that holds it are indexed.
void ExtractLines::Assign(FileContent content, unsigned threads) {
    content_ = std::move(content);
    index_ = LineIndex();
    const std::string_view all = content_.View();
    if (all.size() < kPartedScanBytes) {
        window_ = all.substr(0, FindNul(all));
        return;
    }
    const std::size_t groups = all.size() / kIndexGroupBytes;
    std::vector<GroupScan> scans(groups);
    const unsigned parts = std::max(1u, threads);
    RunInParts(parts, [&](unsigned part) {
        const std::size_t last = part + 1 == parts ? groups : groups / parts * (part + 1);
        for (std::size_t group = groups / parts * part; group < last; ++group) {
            const std::size_t at = group * kIndexGroupBytes;
            scans[group] = ScanGroup(all.data(), at, at + kIndexGroupBytes, all.size());
        }
    });
    std::size_t indexed = 0;
    while (indexed < groups && !scans[indexed].nul) ++indexed;
    const std::size_t rest = indexed * kIndexGroupBytes;
    window_ = all.substr(0, rest + FindNul(all.substr(rest)));
    index_.base = all.data();
    index_.ends.reserve(indexed);
    index_.braces.reserve(indexed);
    for (std::size_t group = 0; group < indexed; ++group) {
        index_.ends.push_back(static_cast<std::uint32_t>(scans[group].ends));
        index_.braces.push_back(scans[group].brace ? 1 : 0);
    }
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
