#pragma once
// Small byte-string helpers. Characters are single bytes; positions count from 1.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// ch repeated n times; empty for n <= 0.
std::string RepeatChar(char ch, int n);
// The first n characters of s (all of s when shorter; empty for n <= 0).
std::string TakeLeft(std::string_view s, int n);
// The last n characters of s (all of s when shorter; empty for n <= 0).
std::string TakeRight(std::string_view s, int n);
// n characters of s from position p (1-based); n blanks when s is shorter than p + n - 1.
std::string TakeMid(std::string_view s, int p, int n);
// s padded on the left with zeros to n characters; a longer s keeps its last n characters.
std::string ZeroPad(int n, std::string_view s);
// True for the bytes 0-9.
inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
// True when every character is 0-9 (true for the empty string).
bool IsAllDigits(std::string_view s);
// s without leading and trailing bytes of codes 0..32.
std::string TrimBlanks(std::string_view s);
// Inline: it runs once for every value of an extract.
inline std::string_view TrimBlanksView(std::string_view s) {
    const auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= 32; };
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && blank(s[first])) ++first;
    while (last > first && blank(s[last - 1])) --last;
    return s.substr(first, last - first);
}
// a-z turned into A-Z; every other byte unchanged.
inline char UpperCaseAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}
std::string UpperCaseAscii(std::string_view s);

// Decimal or hexadecimal ("$", "x", "X", "0x", "0X") 32-bit integer; leading blanks
// and one sign allowed, nothing may follow. Nothing on failure.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Decimal text of an integer: optional "-", digits without leading zeros.
std::string DecimalText(std::int64_t n);

}  // namespace ql
