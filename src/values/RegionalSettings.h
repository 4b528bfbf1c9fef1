#pragma once

namespace ql {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The user's regional settings that value conversion reads. The core never reads
// the environment: callers pass these in.
struct RegionalSettings {
    char decimalSeparator = '.';
    char dateSeparator = '/';
    DateOrder dateOrder = DateOrder::MonthDayYear;

    bool operator==(const RegionalSettings&) const = default;
};

}  // namespace ql
