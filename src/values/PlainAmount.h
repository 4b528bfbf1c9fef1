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

// Reads an amount in its most common forms where it lies: optional "$", "+" and "-" first,
// 1 to 14 integer digits written plainly or grouped in thousands by ",", then optionally
// "." and digits. Hands what a rule keeps of it to `sink`: Minus() for each "-", Digit()
// for each integer digit, Point() for the "." and FractionDigit() for each digit after it;
// one that returns false gives the value up. False for a value of any other form.
template <typename Sink>
[[gnu::always_inline]] inline bool ScanPlainAmount(std::string_view value, Sink& sink) {
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const char* in = value.data();
    const char* const end = in + value.size();
    for (; in != end && (*in == '$' || *in == '+' || *in == '-'); ++in) {
        if (*in == '-' && !sink.Minus()) return false;
    }
    const char* const integerStart = in;
    while (in != end && digit(*in)) sink.Digit(*in++);
    std::ptrdiff_t integerDigits = in - integerStart;
    if (integerDigits == 0) return false;
    if (in != end && *in == ',') {
        if (integerDigits > 3) return false;
        while (in != end && *in == ',') {
            if (end - in < 4 || !digit(in[1]) || !digit(in[2]) || !digit(in[3])) return false;
            sink.Digit(in[1]);
            sink.Digit(in[2]);
            sink.Digit(in[3]);
            in += 4;
            integerDigits += 3;
        }
        if (in != end && digit(*in)) return false;
    }
    if (integerDigits > 14) return false;
    if (in != end && *in == '.') {
        if (!sink.Point()) return false;
        for (++in; in != end && digit(*in); ++in) {
            if (!sink.FractionDigit(*in)) return false;
        }
    }
    return in == end;
}

// Writes what the rule of code kCode stores: one "-" kept first for code 'C', every "-"
// dropped for code 'c'.
template <char kCode>
struct PlainAmountText {
    char* out;
    const char* point = nullptr;
    bool minus = false;

    bool Minus() {
        if (kCode == 'C') {
            if (minus) return false;
            *out++ = '-';
        }
        minus = true;
        return true;
    }
    void Digit(char ch) { *out++ = ch; }
    bool Point() {
        point = out;
        *out++ = '.';
        return true;
    }
    bool FractionDigit(char ch) {
        *out++ = ch;
        return true;
    }
};

// An amount in its most common forms (see ScanPlainAmount), or nothing at all, stored as
// "0". Writes what the rule of code kCode stores under a "." decimal separator and returns
// its end, or nullptr for any other value, which then takes the full rule. `out` has room
// for value.size() + 1 bytes. `minus` tells whether the value had a "-" (which code 'c'
// drops), `point` where the "." was written, if any.
template <char kCode>
[[gnu::always_inline]] inline char* WritePlainAmount(std::string_view value, char* out,
                                                     bool& minus, const char*& point) {
    PlainAmountText<kCode> text{out};
    if (value.empty()) {
        *text.out++ = '0';
    } else if (!ScanPlainAmount(value, text)) {
        return nullptr;
    }
    minus = text.minus;
    point = text.point;
    return text.out;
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

// The ten-thousandths of an amount in a common form: digits summed as they come, at most
// four after the point and at least one.
template <char kCode>
struct PlainAmountValue {
    std::uint64_t number = 0;
    std::size_t decimals = 0;
    bool point = false;
    bool minus = false;         // code 'C': the amount is negative
    bool signDropped = false;   // code 'c': a "-" was dropped

    bool Minus() {
        if (kCode == 'c') {
            signDropped = true;
            return true;
        }
        if (minus) return false;
        minus = true;
        return true;
    }
    void Digit(char ch) { number = number * 10 + static_cast<std::uint64_t>(ch - '0'); }
    bool Point() {
        point = true;
        return true;
    }
    bool FractionDigit(char ch) {
        if (++decimals > 4) return false;
        Digit(ch);
        return true;
    }
};

template <char kCode>
[[gnu::always_inline]] inline bool ReadCommonAmount(std::string_view value, std::int64_t& amount,
                                                    bool& signDropped) {
    PlainAmountValue<kCode> read;
    if (!value.empty() && (!ScanPlainAmount(value, read) || (read.point && read.decimals == 0))) {
        return false;
    }
    static constexpr std::uint64_t kScale[] = {10000, 1000, 100, 10, 1};
    const std::uint64_t number = read.number * kScale[read.decimals];
    amount = read.minus ? -static_cast<std::int64_t>(number) : static_cast<std::int64_t>(number);
    signDropped = read.signDropped;
    return true;
}

// The ten-thousandths of an amount of code 'c' or 'C' in a common form (or of an empty
// one, stored as "0"), read where it lies under a "." decimal separator, without writing
// it: what ReadPlainAmount makes of the text the rule stores. `signDropped` tells whether
// code 'c' dropped a "-" of the value (its stored text is then always shorter than the
// value). False for any other value. Inline where it is called: the check of an extract
// runs it for most amounts.
[[gnu::always_inline]] inline bool ReadPlainAmountOf(char code, std::string_view value,
                                                     std::int64_t& amount, bool& signDropped) {
    if (value.size() >= kPlainAmountBytes) return false;
    return code == 'c' ? ReadCommonAmount<'c'>(value, amount, signDropped)
                       : ReadCommonAmount<'C'>(value, amount, signDropped);
}

}  // namespace ql
