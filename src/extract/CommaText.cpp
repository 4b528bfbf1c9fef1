#include "extract/CommaText.h"

#include <array>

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

char* WriteQuoted(char* out, const std::string& value) {
    *out++ = '"';
    for (const char ch : value) {
        if (ch == '"') *out++ = '"';
        *out++ = ch;
    }
    *out++ = '"';
    return out;
}

// Copies the value while looking for a byte that forces quotes; values are short, so
// one pass that copies and tests is cheaper than testing first and copying after.
char* WriteValue(char* out, const std::string& value) {
    const std::size_t size = value.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char ch = value[i];
        if (kForcesQuotes[static_cast<unsigned char>(ch)]) return WriteQuoted(out, value);
        out[i] = ch;
    }
    return out + size;
}

}  // namespace

std::size_t CommaTextBound(const std::vector<std::string>& values) {
    std::size_t longest = values.size() + 2;  // the commas, or the two quotes of ""
    for (const std::string& value : values) longest += 2 * value.size() + 2;
    return longest;
}

char* WriteCommaText(char* out, const std::vector<std::string>& values) {
    if (values.size() == 1 && values.front().empty()) {
        *out++ = '"';
        *out++ = '"';
        return out;
    }
    if (values.empty()) return out;
    out = WriteValue(out, values.front());
    for (std::size_t i = 1; i < values.size(); ++i) {
        *out++ = ',';
        out = WriteValue(out, values[i]);
    }
    return out;
}

// Makes room for the longest possible line once, writes the line in place, then cuts
// the unused room off.
void AppendCommaText(std::string& out, const std::vector<std::string>& values) {
    const std::size_t start = out.size();
    out.resize(start + CommaTextBound(values));
    char* const end = WriteCommaText(out.data() + start, values);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendCommaLine(std::string& out, const std::vector<std::string>& values) {
    const std::size_t start = out.size();
    out.resize(start + CommaTextBound(values) + 2);
    char* end = WriteCommaText(out.data() + start, values);
    *end++ = '\r';
    *end++ = '\n';
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string JoinCommaText(const std::vector<std::string>& values) {
    std::string line;
    AppendCommaText(line, values);
    return line;
}

}  // namespace ql
