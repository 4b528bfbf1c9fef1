#include "Conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <vector>

namespace ql {

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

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

// Correctly rounded double of a non-zero number; +-infinity beyond double's range.
double RoundToDouble(const SignificantDigits& digits, bool negative) {
    constexpr std::size_t kShortLength = 64;
    std::array<char, kShortLength + 32> shortBuffer;
    std::string longBuffer;
    char* begin = shortBuffer.data();
    if (digits.size() > kShortLength) {
        longBuffer.resize(digits.size() + 32);
        begin = longBuffer.data();
    }
    char* out = begin;
    digits.ForEach([&out](char ch) { *out++ = ch; });
    *out++ = 'e';
    const std::int64_t exponent = digits.PointPosition() - static_cast<std::int64_t>(digits.size());
    out = std::to_chars(out, out + 24, exponent).ptr;

    double value = 0.0;
    const auto result = std::from_chars(begin, out, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = digits.PointPosition() > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

// Rounds digits * 10^shift to an integer, halves to even; nothing beyond 2^63 - 1.
std::optional<std::uint64_t> RoundToInteger(const SignificantDigits& digits, int shift) {
    if (digits.IsZero()) return std::uint64_t{0};
    const std::int64_t integerLength = digits.PointPosition() + shift;
    if (integerLength > 19) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (std::int64_t i = 0; i < integerLength; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int digit = index < digits.size() ? digits[index] - '0' : 0;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
    }
    if (integerLength >= 0 && static_cast<std::size_t>(integerLength) < digits.size()) {
        const auto next = static_cast<std::size_t>(integerLength);
        const char roundingDigit = digits[next];
        // Trailing zeros are trimmed, so anything after the rounding digit is non-zero.
        const bool moreFollows = next + 1 < digits.size();
        const bool roundUp =
            roundingDigit > '5' || (roundingDigit == '5' && (moreFollows || magnitude % 2 == 1));
        if (roundUp) ++magnitude;
    }
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return magnitude;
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
    return RoundToDouble(digits, written->negative);
}

std::optional<std::int64_t> ParseCurrency(std::string_view text, const RegionalSettings& settings) {
    const auto written = ScanNumber(text, settings.decimalSeparator);
    if (!written) return std::nullopt;
    constexpr int kTenThousandths = 4;
    const auto magnitude = RoundToInteger(SignificantDigits(*written), kTenThousandths);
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

    AcceptSeparator(scan, separator);
    scan.SkipBlanks();
    if (!scan.AtEnd() || !IsExistingDate(date)) return std::nullopt;
    return date;
}

}  // namespace ql
