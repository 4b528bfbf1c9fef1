#pragma once
// Text to number and date conversions. Failure is an ordinary result (nothing).

#include <cstdint>
#include <optional>
#include <string_view>

#include "RegionalSettings.h"

namespace ql {

// Decimal number with the regional decimal separator and an optional exponent.
// Fails when the exact value overflows the extended range (about 1.19E4932).
// The value is rounded to double; it is +-infinity for a readable number beyond
// double's range.
std::optional<double> ParseFloat(std::string_view text, const RegionalSettings& settings);

// As ParseFloat, in ten-thousandths, rounded half to even; must fit a signed 64-bit
// integer (at most 922337203685477.5807 either way).
std::optional<std::int64_t> ParseCurrency(std::string_view text, const RegionalSettings& settings);

// Reads a plain amount with "." as decimal point, "-?[0-9]{1,14}(\.[0-9]{1,4})?", in
// ten-thousandths; false for any other text. Such an amount reads the same through
// ParseCurrency (under a "." decimal separator), and is plain decimal.
bool ReadPlainAmount(std::string_view text, std::int64_t& amount);

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CalendarDate&) const = default;
};

// A date in the regional order and separator; a year of at most two digits goes
// into the 100-year window that starts 50 years before `currentYear`.
std::optional<CalendarDate> ParseDate(std::string_view text, const RegionalSettings& settings,
                                      int currentYear);

}  // namespace ql
