#pragma once
// Amounts in their most common forms ("$1,234.56", "-20", "+7.5"), read in one pass where
// they lie, without the full cleaning and parsing of an amount rule. Every value these
// read, the rules of codes 'c' and 'C' accept and store alike; any other value is left to
// those rules.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Conversions.h"

namespace ql {

// Amounts shorter than this may be read in one pass.
inline constexpr std::size_t kPlainAmountBytes = 48;

// An amount in its most common forms, read in one pass where it lies: optional "$", "+"
// and (one for code 'C') "-" first, 1 to 14 integer digits written plainly or grouped in
// thousands by ",", then optionally "." and digits; or nothing at all, stored as "0".
// Writes what the rule of code kCode stores under a "." decimal separator and returns its
// end, or nullptr for any other value, which then takes the full rule. `out` has room for
// value.size() + 1 bytes. `minus` tells whether the value had a "-" (which code 'c'
// drops), `point` where the "." was written, if any.
template <char kCode>
[[gnu::always_inline]] inline char* WritePlainAmount(std::string_view value, char* out,
                                                     bool& minus, const char*& point) {
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const char* in = value.data();
    const char* const end = in + value.size();
    minus = false;
    point = nullptr;
    if (in == end) {  // an empty amount is stored as "0"
        *out = '0';
        return out + 1;
    }
    for (; in != end && (*in == '$' || *in == '+' || *in == '-'); ++in) {
        if (*in != '-') continue;
        if (kCode == 'C') {
            if (minus) return nullptr;
            *out++ = '-';
        }
        minus = true;
    }
    const char* const integerStart = in;
    while (in != end && digit(*in)) *out++ = *in++;
    std::ptrdiff_t integerDigits = in - integerStart;
    if (integerDigits == 0) return nullptr;
    if (in != end && *in == ',') {
        if (integerDigits > 3) return nullptr;
        while (in != end && *in == ',') {
            if (end - in < 4 || !digit(in[1]) || !digit(in[2]) || !digit(in[3])) return nullptr;
            out[0] = in[1];
            out[1] = in[2];
            out[2] = in[3];
            out += 3;
            in += 4;
            integerDigits += 3;
        }
        if (in != end && digit(*in)) return nullptr;
    }
    if (integerDigits > 14) return nullptr;
    if (in != end && *in == '.') {
        point = out;
        *out++ = *in++;
        while (in != end && digit(*in)) *out++ = *in++;
    }
    return in == end ? out : nullptr;
}

// The value of eight ASCII digits, all at once.
inline std::uint64_t EightDigits(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    word = (word & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
    word = (word & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
    return (word & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
}

// What ReadPlainAmount makes of a stored amount WritePlainAmount wrote, [text, end) with
// its "." at `point` (or none): its ten-thousandths, or false.
inline bool TenThousandths(const char* text, const char* point, const char* end,
                           std::int64_t& amount) {
    const bool negative = text[0] == '-';
    const char* const integer = text + (negative ? 1 : 0);
    const char* const integerEnd = point != nullptr ? point : end;
    const std::size_t decimals = point != nullptr ? static_cast<std::size_t>(end - point - 1) : 0;
    if (point != nullptr && (decimals == 0 || decimals > 4)) return false;
    if constexpr (std::endian::native == std::endian::little) {
        // Right-aligned in 24 digits: 14 whole ones at most, then 4 decimals.
        char digits[24];
        std::memset(digits, '0', sizeof digits);
        const auto whole = static_cast<std::size_t>(integerEnd - integer);
        std::memcpy(digits + 20 - whole, integer, whole);
        if (decimals > 0) std::memcpy(digits + 20, point + 1, decimals);
        const std::uint64_t value = EightDigits(digits) * 10000000000000000ull +
                                    EightDigits(digits + 8) * 100000000ull +
                                    EightDigits(digits + 16);
        amount = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
        return true;
    } else {
        return ReadPlainAmount(std::string_view(text, static_cast<std::size_t>(end - text)),
                               amount);
    }
}

// The same for a field of code 'c' or 'C' chosen when the program runs.
inline char* WritePlainAmountOf(char code, std::string_view value, char* out) {
    bool minus = false;
    const char* point = nullptr;
    return code == 'c' ? WritePlainAmount<'c'>(value, out, minus, point)
                       : WritePlainAmount<'C'>(value, out, minus, point);
}

// The ten-thousandths of an amount of code 'c' or 'C' in a common form that loses no sign,
// read where it lies under a "." decimal separator, without writing it: what ReadPlainAmount
// makes of the text the rule stores. False for any other value.
inline bool ReadPlainAmountOf(char code, std::string_view value, std::int64_t& amount) {
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (value.size() >= kPlainAmountBytes) return false;
    if (value.empty()) {  // stored as "0"
        amount = 0;
        return true;
    }
    const char* in = value.data();
    const char* const end = in + value.size();
    bool minus = false;
    for (; in != end && (*in == '$' || *in == '+' || *in == '-'); ++in) {
        if (*in != '-') continue;
        if (minus || code == 'c') return false;  // code 'c' drops a sign
        minus = true;
    }
    std::uint64_t number = 0;
    std::ptrdiff_t integerDigits = 0;
    for (; in != end && digit(*in); ++in, ++integerDigits) number = number * 10 + (*in - '0');
    if (integerDigits == 0) return false;
    if (in != end && *in == ',') {
        if (integerDigits > 3) return false;
        while (in != end && *in == ',') {
            if (end - in < 4 || !digit(in[1]) || !digit(in[2]) || !digit(in[3])) return false;
            number = number * 1000 + static_cast<std::uint64_t>((in[1] - '0') * 100 +
                                                                (in[2] - '0') * 10 + (in[3] - '0'));
            in += 4;
            integerDigits += 3;
        }
        if (in != end && digit(*in)) return false;
    }
    if (integerDigits > 14) return false;
    std::size_t decimals = 0;
    if (in != end && *in == '.') {
        for (++in; in != end && digit(*in); ++in) {
            if (++decimals > 4) return false;
            number = number * 10 + static_cast<std::uint64_t>(*in - '0');
        }
        if (decimals == 0) return false;
    }
    if (in != end) return false;
    static constexpr std::uint64_t kScale[] = {10000, 1000, 100, 10, 1};
    number *= kScale[decimals];
    amount = minus ? -static_cast<std::int64_t>(number) : static_cast<std::int64_t>(number);
    return true;
}

}  // namespace ql
