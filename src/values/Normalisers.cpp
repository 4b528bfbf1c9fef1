/*
 * Rewrites a field value in place into the text its type stores, and never rejects it. Amounts
 * lose "$", "+" and thousands commas, and indicators become "X" or empty. SSNs and TINs lose
 * separators by their position, years grow to four digits, and dates become MMDDYYYY. CleanDate
 * runs CleanedDate, which reads the value without changing it. Positions passed to TakeMid count
 * from 1, so TakeMid(value, 5, 2) gives the fifth and sixth bytes.
 */
#include "Normalisers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "Conversions.h"
#include "StringHelpers.h"

namespace ql {

namespace {

void RemoveAll(std::string& value, char ch) {
    std::erase(value, ch);
}

// Amount-like values that hold nothing but blanks after cleaning read as zero.
void ZeroWhenBlank(std::string& value) {
    // Blank means only bytes of codes 0 to 32, so a value that was just "$" or "+,-" (under code
    // 'c') ends as "0".
    if (TrimBlanksView(value).empty()) value.assign(1, '0');
}

// Characters 1-3, 5-6 and 8-11 of an 11-character value.
std::string SsnDigits(std::string_view value) {
    // Takes bytes by position only, so "123-45-6789" gives "123456789" whatever the separators
    // are.
    return TakeLeft(value, 3) + TakeMid(value, 5, 2) + TakeRight(value, 4);
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

}  // namespace

void CleanCurrency(std::string& value, char typeCode) {
    RemoveAll(value, '$');
    RemoveAll(value, '+');
    RemoveAll(value, ',');
    // Only code 'c' drops every "-"; code 'C' keeps its sign for the later reading of the amount.
    if (typeCode == 'c') RemoveAll(value, '-');
    ZeroWhenBlank(value);
}

void CleanWholeNumber(std::string& value, const RegionalSettings& settings) {
    RemoveAll(value, '+');
    RemoveAll(value, ',');
    ZeroWhenBlank(value);
    const auto number = ParseFloat(value, settings);
    // A value that does not read as a number stays as cleaned, with "+" and "," already gone.
    if (!number) return;
    const double x = *number;
    // Whole numbers of the signed 32-bit range are rewritten in plain decimal.
    if (x >= -2147483648.0 && x <= 2147483647.0 && std::trunc(x) == x) {
        // For example "+1,234" becomes "1234" and reads as 1234.0, which is rewritten as "1234". A
        // value outside the 32-bit range, or one with a fraction, keeps its text.
        value = DecimalText(static_cast<std::int64_t>(x));
    }
}

void CleanFloat(std::string& value) {
    RemoveAll(value, '$');
    RemoveAll(value, '+');
    RemoveAll(value, ',');
    ZeroWhenBlank(value);
}

void CleanTinType(std::string& value) {
    // An empty type turns into "N/A". Any text other than "1" or "2" stays as written.
    if (value.empty()) {
        value = "N/A";
    } else if (value == "1") {
        value = "EIN";
    } else if (value == "2") {
        value = "SSN";
    }
}

void CleanIndicator(std::string& value) {
    // The value is upper-cased in place, so an unlisted value such as "maybe" is kept as "MAYBE".
    for (char& ch : value) ch = UpperCaseAscii(ch);
    if (IsOneOf(value, {"NULL", "0", "N", "F", "FALSE", "NO"})) {
        value.clear();
    } else if (IsOneOf(value, {"1", "Y", "T", "TRUE", "YES"})) {
        value.assign(1, 'X');
    }
}

void CleanSsn(std::string& value) {
    if (value.size() == 11) value = SsnDigits(value);
}

void CleanTin(std::string& value, std::string& tinType) {
    // "N/A" only for an empty value. Other lengths besides 10 and 11 leave the value untouched and
    // the type empty.
    tinType = value.empty() ? "N/A" : "";
    if (value.size() == 10) {
        // For example "12-3456789" gives "12" plus "3456789".
        value = TakeLeft(value, 2) + TakeRight(value, 7);
        tinType = "EIN";
    } else if (value.size() == 11) {
        value = SsnDigits(value);
        tinType = "SSN";
    }
}

void CleanYear(std::string& value) {
    if (value.size() != 2 && value.size() != 4) {
        value.clear();
        return;
    }
    // For example "0x10" has four bytes and reads as 16 through the hexadecimal prefix of
    // ParseInteger.
    const auto number = ParseInteger(value);
    if (!number) {
        value.clear();
        return;
    }
    int year = *number;
    // A negative year keeps the text it was written with.
    if (year < 0) return;
    if (year < 50) year += 2000;
    // Both steps run in order: 49 becomes 2049, while 50 becomes 1950. A four-digit year such as
    // 1999 passes both untouched.
    if (year < 100) year += 1900;
    value = DecimalText(year);
}

void CleanDate(std::string& value, const RegionalSettings& settings, int currentYear) {
    if (value.empty()) return;
    const std::string cleaned = CleanedDate(value, settings, currentYear);
    value.assign(cleaned.data(), cleaned.size());  // keeps the room of `value`
}

std::string CleanedDate(std::string_view value, const RegionalSettings& settings,
                        int currentYear) {
    if (value.empty()) return {};
    // Dates are written with "/" whatever the regional separator is, so they are read
    // with "/"; the regional order applies to dates written with separators only.
    RegionalSettings readAs = settings;
    readAs.dateSeparator = '/';
    // Declared outside the branch because `value` is re-pointed at it and must stay valid until
    // ParseDate has read it.
    std::string written;
    if (value.find('/') == std::string_view::npos) {
        // Digits only: MMDDYY or MMDDYYYY, padded on the left, always month first.
        const std::string padded = ZeroPad(value.size() > 6 ? 8 : 6, value);
        const int yearLength = padded.size() == 6 ? 2 : 4;
        written =
            TakeLeft(padded, 2) + "/" + TakeMid(padded, 3, 2) + "/" + TakeRight(padded, yearLength);
        value = written;
        readAs.dateOrder = DateOrder::MonthDayYear;
    }
    const auto date = ParseDate(value, readAs, currentYear);
    // A value that does not read as a date becomes empty, and CleanDate then stores it empty.
    if (!date) return {};
    return ZeroPad(2, DecimalText(date->month)) + ZeroPad(2, DecimalText(date->day)) +
           ZeroPad(4, DecimalText(date->year));
}

}  // namespace ql
