#pragma once
// One output record as one line of comma-separated values.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Values joined with ","; a value holding a comma, a double quote or a byte of
// code 1..32 is quoted with inner quotes doubled; a record of one empty value is "".
std::string JoinCommaText(const std::vector<std::string>& values);
void AppendCommaText(std::string& out, const std::vector<std::string>& values);

// The most bytes the comma text of `values` can take.
std::size_t CommaTextBound(const std::vector<std::string>& values);
// Writes the comma text of `values` at `out`, which has room for CommaTextBound bytes;
// returns the end of what it wrote.
char* WriteCommaText(char* out, const std::vector<std::string>& values);

namespace comma_text {

// Bytes that force a value into double quotes: codes 1..32, the comma and the quote.
constexpr std::array<bool, 256> MakeQuoteTable() {
    std::array<bool, 256> table{};
    for (int code = 1; code <= 32; ++code) table[code] = true;
    table[static_cast<unsigned char>(',')] = true;
    table[static_cast<unsigned char>('"')] = true;
    return table;
}

inline constexpr std::array<bool, 256> kForcesQuotes = MakeQuoteTable();

// Writes the value in double quotes, inner quotes doubled.
char* WriteQuoted(char* out, std::string_view value);

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = kOnes * 0x80;

// Whether the bytes of a word (of 8 or 4 bytes) hold one below "!", a "," or a '"': one
// that may force quotes (all but a NUL do). Exact as a whole, if not in which byte.
template <typename Word>
constexpr bool MayForceQuotes(Word word) {
    constexpr auto ones = static_cast<Word>(kOnes);
    constexpr auto highs = static_cast<Word>(kHighs);
    const auto below = [](Word w, unsigned char limit) {
        return static_cast<Word>(w - ones * limit) & static_cast<Word>(~w) & highs;
    };
    return (below(word, '!') | below(word ^ static_cast<Word>(ones * ','), 1) |
            below(word ^ static_cast<Word>(ones * '"'), 1)) != 0;
}

template <typename Word>
inline Word LoadWord(const char* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

template <typename Word>
inline void StoreWord(char* at, Word word) {
    std::memcpy(at, &word, sizeof word);
}

}  // namespace comma_text

// Writes one value as comma text (quoted where it must be) at `out`, which has room for
// 2 * value.size() + 2 bytes; returns the end of what it wrote. Inline: it runs for every
// value of an import file. It copies the value as it looks for a byte that forces quotes,
// a word at a time (the last word overlapping the one before), and quotes it when one
// does: values are short, and one pass that copies and tests is cheaper than testing first
// and copying after. Values of fewer than four bytes go byte by byte.
inline char* WriteCommaValue(char* out, std::string_view value) {
    using namespace comma_text;
    const char* in = value.data();
    const std::size_t size = value.size();
    bool mayForce = false;
    if (size >= 8) {
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            const auto word = LoadWord<std::uint64_t>(in + at);
            mayForce = mayForce || MayForceQuotes(word);
            StoreWord(out + at, word);
        }
        if (at < size) {
            const auto word = LoadWord<std::uint64_t>(in + size - 8);
            mayForce = mayForce || MayForceQuotes(word);
            StoreWord(out + size - 8, word);
        }
    } else if (size >= 4) {
        const auto head = LoadWord<std::uint32_t>(in);
        const auto tail = LoadWord<std::uint32_t>(in + size - 4);
        mayForce = MayForceQuotes(head) || MayForceQuotes(tail);
        StoreWord(out, head);
        StoreWord(out + size - 4, tail);
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            mayForce = mayForce || kForcesQuotes[static_cast<unsigned char>(in[i])];
            out[i] = in[i];
        }
    }
    if (mayForce && std::any_of(value.begin(), value.end(), [](char ch) {
            return kForcesQuotes[static_cast<unsigned char>(ch)];
        })) {
        return WriteQuoted(out, value);
    }
    return out + size;
}

// Receives a line of comma text piece by piece.
using CommaTextSink = std::function<void(std::string_view piece)>;
// The comma text of `values` and CR LF, the same bytes as WriteCommaText's, handed to
// `sink` in pieces of about a megabyte or less: a long value goes through as it lies (or,
// where it needs quotes, a megabyte at a time), never copied whole.
void WriteCommaLineInPieces(const std::vector<std::string_view>& values, const CommaTextSink& sink);

// The comma text of the records of one run whose fields are mostly fixed: the text
// between the fields that change from record to record (the dynamic ones) is made once.
class CommaLayout {
public:
    CommaLayout() = default;
    // `defaults` holds every field's fixed value; `dynamic` marks the fields whose value
    // is taken from each record.
    CommaLayout(const std::vector<std::string_view>& defaults, const std::vector<bool>& dynamic);
    // The record's comma text, the same as WriteCommaText's for a record that holds the
    // defaults in every field that is not dynamic; `out` has room for Bound(record).
    char* Write(char* out, const std::vector<std::string>& record) const;
    std::size_t Bound(const std::vector<std::string>& record) const;
    // False for a layout that has not been made, or for a single field.
    bool Usable() const { return usable_; }
    // Dynamic field i (i from 0 to DynamicCount() - 1) and the fixed text before it, and
    // the fixed text after the last (i = DynamicCount()), one next to the other: a line is
    // written from them in one pass.
    struct Slot {
        std::uint32_t fixedAt = 0;    // in FixedText()
        std::uint32_t fixedSize = 0;
        std::size_t field = 0;        // catalogue index
    };
    std::size_t DynamicCount() const { return slots_.empty() ? 0 : slots_.size() - 1; }
    const Slot* Slots() const { return slots_.data(); }
    const char* FixedText() const { return fixed_.data(); }
    std::size_t FixedBytes() const { return fixed_.size(); }

private:
    std::vector<Slot> slots_;  // DynamicCount() + 1 of them
    std::string fixed_;        // the fixed text of every slot
    bool usable_ = false;
};

// Lines of comma text, each ended by CR LF, in a buffer that only grows: appending a
// line to a buffer used before neither allocates nor clears.
class CommaLines {
public:
    // Appends the comma text of `values` and CR LF.
    void Append(const std::vector<std::string>& values);
    // The same, by a layout of the record's fields (when usable).
    void Append(const CommaLayout& layout, const std::vector<std::string>& values);
    // Appends bytes as they are.
    void AppendBytes(std::string_view bytes);
    // Makes room for `bytes` more at once.
    void Reserve(std::size_t bytes) { Room(bytes); }
    // Room for `bytes` more after the used part, to be written and then taken into the
    // lines by Use(end of what was written).
    char* Room(std::size_t bytes);
    void Use(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }
    // The end of the room Room made: the bytes before it may be written.
    char* RoomEnd() { return bytes_.data() + bytes_.size(); }
    // Forgets the bytes from `size` on.
    void CutTo(std::size_t size) { used_ = size; }
    char* Data() { return bytes_.data(); }
    // Forgets the lines, keeps the room.
    void Clear() { used_ = 0; }
    // Forgets the lines, and gives the room back when it is more than `room` bytes: what
    // one outsized record needed is not kept for the ordinary ones after it.
    void Clear(std::size_t room) {
        if (bytes_.size() > room) bytes_ = std::string();
        used_ = 0;
    }
    // Gives the room back too.
    void Release() {
        bytes_ = std::string();
        used_ = 0;
    }
    std::string_view View() const { return {bytes_.data(), used_}; }
    std::size_t Size() const { return used_; }

private:
    std::string bytes_;  // the first used_ bytes hold the lines
    std::size_t used_ = 0;
};

}  // namespace ql
