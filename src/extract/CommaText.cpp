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

bool NeedsQuotes(const std::string& value) {
    for (const char ch : value) {
        if (kForcesQuotes[static_cast<unsigned char>(ch)]) return true;
    }
    return false;
}

void AppendQuoted(std::string& out, const std::string& value) {
    out += '"';
    for (const char ch : value) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

}  // namespace

void AppendCommaText(std::string& out, const std::vector<std::string>& values) {
    if (values.size() == 1 && values.front().empty()) {
        out += "\"\"";
        return;
    }
    bool first = true;
    for (const std::string& value : values) {
        if (!first) out += ',';
        first = false;
        if (NeedsQuotes(value)) {
            AppendQuoted(out, value);
        } else {
            out += value;
        }
    }
}

std::string JoinCommaText(const std::vector<std::string>& values) {
    std::string line;
    AppendCommaText(line, values);
    return line;
}

}  // namespace ql
