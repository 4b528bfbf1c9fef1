#include "extract/CommaText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ql {

namespace {

// Bytes that force a value into double quotes: codes 1..32, the comma and the quote.
constexpr std::array<bool, 256> MakeQuoteTable() {
    std::array<bool, 256> table{};
    for (int code = 1; code <= 32; ++code) table[code] = true;
    table[static_cast<unsigned char>(',')] = true;
    table[static_cast<unsigned char>('"')] = true;
    return table;
}

constexpr std::array<bool, 256> kForcesQuotes = MakeQuoteTable();

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether any byte of the word is below 33 (NUL included), a quote or a comma: a cheap
// test for eight bytes at once; a hit is confirmed byte by byte.
constexpr bool MayForceQuotes(std::uint64_t word) {
    const auto hasZero = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighBits; };
    const std::uint64_t below33 = (word - kOnes * 33) & ~word & kHighBits;
    return (below33 | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * ','))) != 0;
}

bool ForcesQuotes(const std::string& value) {
    for (const char ch : value) {
        if (kForcesQuotes[static_cast<unsigned char>(ch)]) return true;
    }
    return false;
}

// Whole eight-byte words are tested at once (a hit confirmed byte by byte), the last
// few bytes one by one.
bool NeedsQuotes(const std::string& value) {
    const std::size_t size = value.size();
    std::size_t at = 0;
    bool suspect = false;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + at, 8);
        suspect |= MayForceQuotes(word);
    }
    if (suspect && ForcesQuotes(value)) return true;
    for (; at < size; ++at) {
        if (kForcesQuotes[static_cast<unsigned char>(value[at])]) return true;
    }
    return false;
}

char* WriteQuoted(char* out, const std::string& value) {
    *out++ = '"';
    for (const char ch : value) {
        if (ch == '"') *out++ = '"';
        *out++ = ch;
    }
    *out++ = '"';
    return out;
}

char* WriteValue(char* out, const std::string& value) {
    if (NeedsQuotes(value)) return WriteQuoted(out, value);
    std::memcpy(out, value.data(), value.size());
    return out + value.size();
}

}  // namespace

// Makes room for the longest possible line once, writes the line in place, then cuts
// the unused room off.
void AppendCommaText(std::string& out, const std::vector<std::string>& values) {
    if (values.size() == 1 && values.front().empty()) {
        out += "\"\"";
        return;
    }
    if (values.empty()) return;
    std::size_t longest = values.size() - 1;  // the commas
    for (const std::string& value : values) longest += 2 * value.size() + 2;
    const std::size_t start = out.size();
    out.resize(start + longest);
    char* const begin = out.data() + start;
    char* cursor = WriteValue(begin, values.front());
    for (std::size_t i = 1; i < values.size(); ++i) {
        *cursor++ = ',';
        cursor = WriteValue(cursor, values[i]);
    }
    out.resize(start + static_cast<std::size_t>(cursor - begin));
}

std::string JoinCommaText(const std::vector<std::string>& values) {
    std::string line;
    AppendCommaText(line, values);
    return line;
}

}  // namespace ql
