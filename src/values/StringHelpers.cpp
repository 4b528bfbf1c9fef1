/*
 * Byte-string helpers that cut, pad and test ASCII text, plus a strict reader of decimal or
 * hexadecimal 32-bit integers. TakeLeft, TakeRight, TakeMid and ZeroPad take counts as int and
 * return empty for a count of zero or less. ParseInteger strips leading spaces and one sign, picks
 * hexadecimal by its prefix and otherwise reads decimal, and fails on any trailing byte.
 */
#include "StringHelpers.h"

#include <charconv>

namespace ql {

namespace {

// Value of a hexadecimal digit, or -1.
int HexDigitValue(char ch) {
    if (IsDigit(ch)) return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Length of the hexadecimal prefix at the start of s ("$", "x", "X", "0x", "0X"), or 0.
std::size_t HexPrefixLength(std::string_view s) {
    if (s.empty()) return 0;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') return 1;
    // A lone "0" has no prefix and is read as decimal. "0x" with nothing after it fails later,
    // because ReadHexDigits refuses empty digits.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return 2;
    return 0;
}

// Hexadecimal digits only, at least one, value at most FFFFFFFF.
std::optional<std::uint32_t> ReadHexDigits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : digits) {
        const int d = HexDigitValue(ch);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // The 64-bit accumulator is checked after every digit, so nine or more significant digits
        // fail before it can wrap.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Decimal digits only, at least one; the magnitude may reach 2147483648.
std::optional<std::uint32_t> ReadDecimalMagnitude(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : digits) {
        if (!IsDigit(ch)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(ch - '0');
        // 2147483648 is allowed so that ParseInteger can read "-2147483648". It refuses that
        // magnitude without a sign.
        if (value > 2147483648ull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string RepeatChar(char ch, int n) {
    if (n <= 0) return {};
    return std::string(static_cast<std::size_t>(n), ch);
}

std::string TakeLeft(std::string_view s, int n) {
    if (n <= 0) return {};
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string TakeRight(std::string_view s, int n) {
    if (n <= 0) return {};
    const auto count = static_cast<std::size_t>(n);
    if (count >= s.size()) return std::string(s);
    return std::string(s.substr(s.size() - count));
}

std::string TakeMid(std::string_view s, int p, int n) {
    if (n <= 0) return {};
    // A position below 1 is read as 1.
    const auto start = static_cast<std::size_t>(p < 1 ? 0 : p - 1);
    const auto count = static_cast<std::size_t>(n);
    // Any overlap with the end gives blanks only: TakeMid("abc", 2, 5) returns five blanks, not
    // "bc".
    if (s.size() < start + count) return RepeatChar(' ', n);
    return std::string(s.substr(start, count));
}

std::string ZeroPad(int n, std::string_view s) {
    if (n <= 0) return {};
    const auto width = static_cast<std::size_t>(n);
    // For example ZeroPad(2, "2019") gives "19", and ZeroPad(4, "7") gives "0007".
    if (s.size() >= width) return std::string(s.substr(s.size() - width));
    std::string padded(width - s.size(), '0');
    padded.append(s);
    return padded;
}

bool IsAllDigits(std::string_view s) {
    for (char ch : s) {
        if (!IsDigit(ch)) return false;
    }
    return true;
}

std::string TrimBlanks(std::string_view s) {
    return std::string(TrimBlanksView(s));
}

std::string UpperCaseAscii(std::string_view s) {
    std::string upper(s);
    for (char& ch : upper) ch = UpperCaseAscii(ch);
    return upper;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view rest = text.substr(pos);

    if (const std::size_t prefix = HexPrefixLength(rest); prefix > 0) {
        const auto bits = ReadHexDigits(rest.substr(prefix));
        if (!bits) return std::nullopt;
        // Two's complement in 32 bits; negation wraps the same way.
        const std::uint32_t result = negative ? 0u - *bits : *bits;
        return static_cast<std::int32_t>(result);
    }

    const auto magnitude = ReadDecimalMagnitude(rest);
    if (!magnitude) return std::nullopt;
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
    // Reached only without a sign, so "2147483648" fails while its negative passed above.
    if (*magnitude > 2147483647u) return std::nullopt;
    return static_cast<std::int32_t>(*magnitude);
}

std::string DecimalText(std::int64_t n) {
    // 24 bytes hold the longest int64 text, "-9223372036854775808", which is 20 bytes.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, result.ptr);
}

}  // namespace ql
