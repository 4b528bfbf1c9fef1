#include "Conversions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>
#include <string>
#include <vector>

#include "StringHelpers.h"

namespace ql {

namespace {

// Exponents are read digit by digit only while they are below this bound.
constexpr int kExponentReadLimit = 500;

// A decimal number as written: sign, integer digits, fraction digits, exponent.
struct WrittenNumber {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    int exponent = 0;
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Accept(char ch) {
        if (AtEnd() || text_[pos_] != ch) return false;
        ++pos_;
        return true;
    }
    void SkipBlanks() {
        while (Accept(' ')) {
        }
    }
    std::string_view Digits() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // Digits while the number read so far is below `limit`; -1 when there are none.
    int BoundedNumber(int limit, int* digitCount = nullptr) {
        int value = 0;
        int count = 0;
        while (value < limit && !AtEnd() && IsDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_++] - '0');
            ++count;
        }
        if (digitCount != nullptr) *digitCount = count;
        return count == 0 ? -1 : value;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<WrittenNumber> ScanNumber(std::string_view text, char decimalSeparator) {
    Scanner scan(text);
    WrittenNumber number;
    scan.SkipBlanks();
    if (!scan.Accept('+')) number.negative = scan.Accept('-');
    number.integerDigits = scan.Digits();
    bool sawSeparator = scan.Accept(decimalSeparator);
    if (sawSeparator) number.fractionDigits = scan.Digits();
    if (!sawSeparator && number.integerDigits.empty()) return std::nullopt;
    if (scan.Accept('E') || scan.Accept('e')) {
        bool negativeExponent = false;
        if (!scan.Accept('+')) negativeExponent = scan.Accept('-');
        const int exponent = scan.BoundedNumber(kExponentReadLimit);
        if (exponent > 0) number.exponent = negativeExponent ? -exponent : exponent;
    }
    scan.SkipBlanks();
    if (!scan.AtEnd()) return std::nullopt;
    return number;
}

// The significant digits of a number (first digit non-zero) and the position of the
// decimal point after them: value = 0.d1 d2 ... dn times 10^pointPosition. The digits
// may span the integer and fraction parts as written.
class SignificantDigits {
public:
    explicit SignificantDigits(const WrittenNumber& n)
        : first_(n.integerDigits), second_(n.fractionDigits) {
        const std::size_t integerZeros = LeadingZeros(first_);
        first_.remove_prefix(integerZeros);
        pointPosition_ = static_cast<std::int64_t>(first_.size()) + n.exponent;
        if (first_.empty()) {
            const std::size_t fractionZeros = LeadingZeros(second_);
            second_.remove_prefix(fractionZeros);
            pointPosition_ -= static_cast<std::int64_t>(fractionZeros);
        }
        TrimTrailingZeros();
    }

    bool IsZero() const { return size() == 0; }
    std::size_t size() const { return first_.size() + second_.size(); }
    char operator[](std::size_t i) const {
        return i < first_.size() ? first_[i] : second_[i - first_.size()];
    }
    std::int64_t PointPosition() const { return pointPosition_; }

    template <typename Sink>
    void ForEach(Sink sink) const {
        for (char ch : first_) sink(ch);
        for (char ch : second_) sink(ch);
    }

private:
    static std::size_t LeadingZeros(std::string_view s) {
        std::size_t n = 0;
        while (n < s.size() && s[n] == '0') ++n;
        return n;
    }
    void TrimTrailingZeros() {
        while (!second_.empty() && second_.back() == '0') second_.remove_suffix(1);
        if (second_.empty()) {
            while (!first_.empty() && first_.back() == '0') first_.remove_suffix(1);
        }
    }

    std::string_view first_;
    std::string_view second_;
    std::int64_t pointPosition_ = 0;
};

// The smallest magnitude that overflows the 80-bit extended type when rounded to
// nearest: half an ulp above its largest finite value, (2^65 - 1) * 2^16319.
// Returned as decimal digits (it is an integer of 4933 digits).
std::string ExtendedOverflowThresholdDigits() {
    constexpr int kMantissaBits = 65;
    constexpr int kShift = 16319;
    // Little-endian 32-bit limbs of the threshold.
    std::vector<std::uint32_t> limbs(static_cast<std::size_t>((kMantissaBits + kShift) / 32 + 1),
                                     0);
    for (int bit = kShift; bit < kShift + kMantissaBits; ++bit) {
        limbs[static_cast<std::size_t>(bit / 32)] |= std::uint32_t{1} << (bit % 32);
    }
    // Repeated division by 10^9 gives the decimal digits nine at a time, lowest first.
    std::vector<std::uint32_t> chunks;
    while (limbs.size() > 1 || limbs[0] != 0) {
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs.size(); i-- > 0;) {
            const std::uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(current / 1000000000u);
            remainder = current % 1000000000u;
        }
        chunks.push_back(static_cast<std::uint32_t>(remainder));
        while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
    }
    std::string digits = std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        const std::string chunk = std::to_string(chunks[i]);
        digits.append(9 - chunk.size(), '0');
        digits += chunk;
    }
    return digits;
}

// Number of decimal digits of the threshold: it lies between 10^4932 and 10^4933.
constexpr std::int64_t kThresholdLength = 4933;

const std::string& OverflowThreshold() {
    static const std::string digits = ExtendedOverflowThresholdDigits();
    return digits;
}

// True when the magnitude reaches the extended type's overflow threshold.
bool OverflowsExtended(const SignificantDigits& digits) {
    if (digits.IsZero()) return false;
    if (digits.PointPosition() != kThresholdLength) {
        return digits.PointPosition() > kThresholdLength;
    }
    const std::string& threshold = OverflowThreshold();
    // Same number of integer digits: compare digit by digit.
    const std::size_t common = std::min(digits.size(), threshold.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (digits[i] != threshold[i]) return digits[i] > threshold[i];
    }
    // Equal so far: a shorter number is below the threshold unless only zeros remain of
    // it; a longer one is above it (its trailing zeros are trimmed); an exact match is a
    // tie that rounds up and overflows too.
    if (digits.size() < threshold.size()) {
        return threshold.find_first_not_of('0', digits.size()) == std::string::npos;
    }
    return true;
}

// An unsigned integer of any size, as little-endian 32-bit limbs without high zero limbs;
// just what the rounding below needs.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint32_t value = 0) {
        if (value != 0) limbs_.push_back(value);
    }

    // this = this * factor + addend
    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    void MultiplyByPowerOfTen(std::int64_t exponent) {
        for (; exponent >= 9; exponent -= 9) MultiplyAdd(1000000000u, 0);
        for (; exponent > 0; --exponent) MultiplyAdd(10u, 0);
    }
    void ShiftLeft(std::int64_t bits) {
        if (limbs_.empty() || bits <= 0) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0u);
    }
    void ShiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0u;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        Trim();
    }
    // this -= other; other must not exceed this.
    void Subtract(const BigUnsigned& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t difference = std::int64_t{limbs_[i]} - borrow -
                                      (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
            borrow = difference < 0 ? 1 : 0;
            if (difference < 0) difference += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(difference);
        }
        Trim();
    }
    std::int64_t BitLength() const {
        if (limbs_.empty()) return 0;
        return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
    }
    bool IsZero() const { return limbs_.empty(); }
    friend std::strong_ordering operator<=>(const BigUnsigned& a, const BigUnsigned& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
        }
        return std::strong_ordering::equal;
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// A positive number of the extended type: mantissa * 2^exponent, the mantissa's top bit
// set (64 significant bits).
struct Extended {
    std::uint64_t mantissa = 0;
    std::int64_t exponent = 0;
};

// Rounds mantissa * 2^-dropped to an integer, halves to even. Needs dropped <= 64.
std::uint64_t ShiftRightRounded(std::uint64_t mantissa, int dropped) {
    if (dropped == 0) return mantissa;
    const std::uint64_t kept = dropped == 64 ? 0 : mantissa >> dropped;
    const std::uint64_t rest =
        dropped == 64 ? mantissa : mantissa & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const bool up = rest > half || (rest == half && (kept & 1) != 0);
    return kept + (up ? 1 : 0);
}

// Significant digits used exactly; beyond them a non-zero digit stands for the rest. No
// tie of the extended type, and no tie of a double or of an amount in ten-thousandths,
// needs more digits within the range where the rounding is seen.
constexpr std::size_t kExactDigits = 1200;

// The number digits * 10^shift rounded to nearest (ties to even) to the 64-bit mantissa
// of the extended type. The caller keeps the number within a range that the extended
// type holds without overflow or underflow.
Extended RoundToExtended(const SignificantDigits& digits, int shift) {
    const std::size_t used = std::min(digits.size(), kExactDigits);
    const bool truncated = used < digits.size();
    // The integer of the used digits: nine at a time.
    BigUnsigned numerator;
    std::uint32_t chunk = 0;
    std::uint32_t chunkScale = 1;
    for (std::size_t i = 0; i < used; ++i) {
        chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        chunkScale *= 10;
        if (chunkScale == 1000000000u) {
            numerator.MultiplyAdd(chunkScale, chunk);
            chunk = 0;
            chunkScale = 1;
        }
    }
    if (chunkScale != 1) numerator.MultiplyAdd(chunkScale, chunk);
    if (truncated) numerator.MultiplyAdd(10, 1);
    const std::int64_t powerOfTen =
        digits.PointPosition() + shift - static_cast<std::int64_t>(used) - (truncated ? 1 : 0);

    BigUnsigned denominator(1);
    if (powerOfTen >= 0) {
        numerator.MultiplyByPowerOfTen(powerOfTen);
    } else {
        denominator.MultiplyByPowerOfTen(-powerOfTen);
    }

    // Scale so that the quotient has exactly 64 bits: value = quotient * 2^-scale. With
    // bit lengths 63 apart the quotient lies between 2^62 and 2^64.
    std::int64_t scale = 63 - (numerator.BitLength() - denominator.BitLength());
    numerator.ShiftLeft(scale);
    denominator.ShiftLeft(-scale);
    BigUnsigned divisor = denominator;
    divisor.ShiftLeft(63);
    if (numerator < divisor) {
        numerator.ShiftLeft(1);
        ++scale;
    }
    // Long division, one quotient bit at a time.
    std::uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (numerator >= divisor) {
            numerator.Subtract(divisor);
            quotient |= std::uint64_t{1} << bit;
        }
        divisor.ShiftRightOne();
    }
    // Round on the remainder: compare it with half the denominator.
    numerator.ShiftLeft(1);
    const std::strong_ordering half = numerator <=> denominator;
    const bool up = half > 0 || (half == 0 && (quotient & 1) != 0);
    Extended result{quotient, -scale};
    if (up && ++result.mantissa == 0) {
        result.mantissa = std::uint64_t{1} << 63;
        ++result.exponent;
    }
    return result;
}

// An integer of up to 19 digits times a power of ten that stays below 2^64 is held
// exactly by the extended type: the common case, done without big numbers.
std::optional<Extended> ExactSmallInteger(const SignificantDigits& digits, int shift) {
    constexpr std::size_t kMaxDigits = 19;
    if (digits.size() > kMaxDigits) return std::nullopt;
    const std::int64_t powerOfTen =
        digits.PointPosition() + shift - static_cast<std::int64_t>(digits.size());
    if (powerOfTen < 0 || powerOfTen > 19) return std::nullopt;
    std::uint64_t value = 0;
    digits.ForEach(
        [&value](char ch) { value = value * 10 + static_cast<std::uint64_t>(ch - '0'); });
    for (std::int64_t i = 0; i < powerOfTen; ++i) {
        if (value > std::numeric_limits<std::uint64_t>::max() / 10) return std::nullopt;
        value *= 10;
    }
    const int leadingZeros = std::countl_zero(value);
    return Extended{value << leadingZeros, -leadingZeros};
}

Extended ToExtended(const SignificantDigits& digits, int shift) {
    if (auto exact = ExactSmallInteger(digits, shift)) return *exact;
    return RoundToExtended(digits, shift);
}

// Beyond these powers of ten a number is infinite or zero as a double whatever the
// extended rounding did, and far beyond any amount.
constexpr std::int64_t kDoubleOverflowPoint = 310;
constexpr std::int64_t kDoubleUnderflowPoint = -330;

// The extended value rounded to double (ties to even), subnormal results included.
double ExtendedToDouble(const Extended& value) {
    constexpr int kDoubleBits = 53;
    constexpr std::int64_t kMinNormalExponent = -1022;
    const std::int64_t top = value.exponent + 63;  // value lies in [2^top, 2^(top+1))
    std::int64_t precision = kDoubleBits;
    if (top < kMinNormalExponent) precision -= kMinNormalExponent - top;
    const std::int64_t dropped = 64 - precision;
    if (dropped > 64) return 0.0;
    const std::uint64_t kept = ShiftRightRounded(value.mantissa, static_cast<int>(dropped));
    return std::ldexp(static_cast<double>(kept), static_cast<int>(value.exponent + dropped));
}

// The extended value rounded to an integer (ties to even); nothing beyond 2^63 - 1.
std::optional<std::uint64_t> ExtendedToInteger(const Extended& value) {
    if (value.exponent >= 0) return std::nullopt;       // at least 2^63
    if (value.exponent < -64) return std::uint64_t{0};  // below one half
    const std::uint64_t rounded =
        ShiftRightRounded(value.mantissa, static_cast<int>(-value.exponent));
    if (rounded > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return rounded;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsExistingDate(const CalendarDate& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
    return date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

// A year written with at most two digits, placed in the 100 years from currentYear - 50.
int WindowedYear(int year, int currentYear) {
    const int base = currentYear - 50;
    year += base / 100 * 100;
    if (year < base) year += 100;
    return year;
}

struct DateNumber {
    int value = -1;
    int digitCount = 0;
};

// Blanks, then up to four significant digits; value -1 when no digit follows.
DateNumber ReadDateNumber(Scanner& scan) {
    DateNumber number;
    scan.SkipBlanks();
    number.value = scan.BoundedNumber(1000, &number.digitCount);
    return number;
}

bool AcceptSeparator(Scanner& scan, char separator) {
    scan.SkipBlanks();
    return scan.Accept(separator);
}

}  // namespace

std::optional<double> ParseFloat(std::string_view text, const RegionalSettings& settings) {
    const auto written = ScanNumber(text, settings.decimalSeparator);
    if (!written) return std::nullopt;
    const SignificantDigits digits(*written);
    if (digits.IsZero()) return written->negative ? -0.0 : 0.0;
    if (OverflowsExtended(digits)) return std::nullopt;
    // The number is computed in extended precision, then rounded to double.
    double magnitude = std::numeric_limits<double>::infinity();
    if (digits.PointPosition() < kDoubleUnderflowPoint) {
        magnitude = 0.0;
    } else if (digits.PointPosition() <= kDoubleOverflowPoint) {
        magnitude = ExtendedToDouble(ToExtended(digits, 0));
    }
    return written->negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> ParseCurrency(std::string_view text, const RegionalSettings& settings) {
    const auto written = ScanNumber(text, settings.decimalSeparator);
    if (!written) return std::nullopt;
    constexpr int kTenThousandths = 4;
    // 10^19 ten-thousandths and more never fit; below 10^-330 the amount is zero.
    constexpr std::int64_t kTooLarge = 19 - kTenThousandths;
    const SignificantDigits digits(*written);
    std::optional<std::uint64_t> magnitude = 0;
    if (digits.IsZero()) {
        magnitude = 0;
    } else if (digits.PointPosition() > kTooLarge) {
        magnitude = std::nullopt;
    } else if (digits.PointPosition() >= kDoubleUnderflowPoint) {
        // In extended precision first, as a float is read; then to the nearest integer.
        magnitude = ExtendedToInteger(ToExtended(digits, kTenThousandths));
    }
    if (!magnitude) return std::nullopt;
    const auto value = static_cast<std::int64_t>(*magnitude);
    return written->negative ? -value : value;
}

std::optional<CalendarDate> ParseDate(std::string_view text, const RegionalSettings& settings,
                                      int currentYear) {
    Scanner scan(text);
    const char separator = settings.dateSeparator;
    const DateNumber a = ReadDateNumber(scan);
    if (a.value < 0 || !AcceptSeparator(scan, separator)) return std::nullopt;
    const DateNumber b = ReadDateNumber(scan);
    if (b.value < 0) return std::nullopt;

    CalendarDate date;
    if (AcceptSeparator(scan, separator)) {
        const DateNumber c = ReadDateNumber(scan);
        if (c.value < 0) return std::nullopt;
        DateNumber year;
        switch (settings.dateOrder) {
            case DateOrder::MonthDayYear:
                date = {0, a.value, b.value};
                year = c;
                break;
            case DateOrder::DayMonthYear:
                date = {0, b.value, a.value};
                year = c;
                break;
            case DateOrder::YearMonthDay:
                date = {0, b.value, c.value};
                year = a;
                break;
        }
        date.year = year.digitCount <= 2 ? WindowedYear(year.value, currentYear) : year.value;
    } else if (settings.dateOrder == DateOrder::DayMonthYear) {
        date = {currentYear, b.value, a.value};
    } else {
        date = {currentYear, a.value, b.value};
    }

    // One separator may follow the last number directly, then blanks.
    scan.Accept(separator);
    scan.SkipBlanks();
    if (!scan.AtEnd() || !IsExistingDate(date)) return std::nullopt;
    return date;
}

// Reads a plain amount with "." as decimal point, "-?[0-9]{1,14}(\.[0-9]{1,4})?", in
// ten-thousandths; false for any other text. Such an amount reads the same through
// ParseCurrency, and is plain decimal. One tight pass: it runs for every amount of an
// extract. At most 20 characters, so that the digits fit 64 bits unsigned.
bool ReadPlainAmount(std::string_view text, std::int64_t& amount) {
    constexpr std::size_t kNone = std::string_view::npos;
    if (text.empty() || text.size() > 20) return false;
    const std::size_t first = text[0] == '-' ? 1 : 0;
    std::uint64_t value = 0;
    std::size_t point = kNone;
    for (std::size_t i = first; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit < 10) {
            value = value * 10 + digit;
        } else if (text[i] == '.' && point == kNone) {
            point = i;
        } else {
            return false;
        }
    }
    const std::size_t wholeDigits = (point == kNone ? text.size() : point) - first;
    const std::size_t decimals = point == kNone ? 0 : text.size() - point - 1;
    if (wholeDigits == 0 || wholeDigits > 14 || decimals > 4) return false;
    if (point != kNone && decimals == 0) return false;
    static constexpr std::uint64_t kScale[] = {10000, 1000, 100, 10, 1};
    const auto scaled = static_cast<std::int64_t>(value * kScale[decimals]);
    amount = first == 1 ? -scaled : scaled;
    return true;
}

}  // namespace ql
