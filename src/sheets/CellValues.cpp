/*
 * Converts between spreadsheet cell numbers and text. Numbers are written in plain decimal without
 * an exponent, and serial day numbers are mapped to and from MMDDYYYY text. Every date goes
 * through a count of days since 1970-01-01. The 1900 or 1904 epoch is subtracted from that count,
 * and the 1900 system's invented 02/29/1900 (serial 60) is handled explicitly in both directions.
 * A date text is accepted only if it survives a round trip through the day count.
 */
#include "sheets/CellValues.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ql {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day falls at the end of a year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Floors toward negative infinity, so years before 0 land in the right 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day of the year counted from March 1; (153 * n + 2) / 5 yields the month lengths 31, 30,
    // 31, 30, 31 repeating, so March 1 gives 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 come out as 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of DaysFromCivil: 0 gives 1970-01-01.
CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Adds back the year taken away for January and February.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

std::string Mmddyyyy(unsigned month, unsigned day, std::int64_t year) {
    char text[16];
    // Zero-padded: month 3, day 7, year 2024 gives "03072024".
    std::snprintf(text, sizeof text, "%02u%02u%04lld", month, day, static_cast<long long>(year));
    return text;
}

// Serial 0 of the 1900 system is 12/31/1899, so serial 1 is 01/01/1900.
const std::int64_t kDay1900 = DaysFromCivil(1899, 12, 31);  // serial 0 of the 1900 system
const std::int64_t kDay1904 = DaysFromCivil(1904, 1, 1);     // serial 0 of the 1904 system
const std::int64_t kLastDay = DaysFromCivil(9999, 12, 31);

bool IsDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

unsigned Digits(std::string_view text) {
    unsigned value = 0;
    // The callers pass only digits already checked by IsDigits, and at most four of them, so the
    // value fits in an unsigned.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<std::string> CivilText(std::int64_t year, unsigned month, unsigned day) {
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const CivilDate back = CivilFromDays(DaysFromCivil(year, month, day));
    // The round trip rejects impossible days: 02/30/2023 comes back as 03/02, and because the
    // months differ the result is none.
    if (back.month != month || back.day != day) return std::nullopt;
    return Mmddyyyy(month, day, year);
}

}  // namespace

std::string NumberText(double value) {
    // Also catches -0.0, which compares equal to 0, so it never prints as "-0".
    if (value == 0) return "0";
    char buffer[64];
    // The shortest form that reads back as the same double, which to_chars may write with an
    // exponent, such as "1e-05".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view shortest(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = shortest.find('e');
    if (e == std::string_view::npos) return std::string(shortest);
    // Spell the exponent out: the mantissa's digits with the point moved.
    std::string_view mantissa = shortest.substr(0, e);
    int exponent = 0;
    const std::string_view exponentText = shortest.substr(e + 1);
    // A leading '+' in the exponent is skipped because from_chars does not accept one.
    std::from_chars(exponentText.data() + (exponentText[0] == '+'), exponentText.data() + exponentText.size(),
                    exponent);
    std::string sign;
    if (mantissa[0] == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    const auto point = mantissa.find('.');
    std::string digits(mantissa.substr(0, point));
    if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
    // For "1.5e-07" the digits are "15", the point sits at 1 and moves to 1 - 7 = -6, giving "0."
    // followed by six zeros and "15", that is "0.00000015"; "1e+20" gives "1" followed by twenty
    // zeros.
    const long pointAt = static_cast<long>(point == std::string_view::npos ? mantissa.size() : point) + exponent;
    if (pointAt <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    if (static_cast<std::size_t>(pointAt) >= digits.size())
        return sign + digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
           digits.substr(static_cast<std::size_t>(pointAt));
}

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // from_chars rejects a leading '+', so it is removed here first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12abc" gives none; values out of range, infinities and
    // NaN also give none.
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> DateText(double serial, bool date1904) {
    // The upper bound keeps the floor and the cast in range before the 9999 limit is checked.
    if (!std::isfinite(serial) || serial < 0 || serial > 3.0e6) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(std::floor(serial));
    std::int64_t day = 0;
    if (date1904) {
        day = kDay1904 + whole;
    } else {
        // In the 1900 system serial 0 would be 12/31/1899, before the range, so it gives none.
        if (whole < 1) return std::nullopt;
        if (whole == 60) return "02291900";  // the leap day 1900 never had
        // Serials past 60 are one day ahead of the real calendar: serial 61 gives 03/01/1900 and
        // serial 59 gives 02/28/1900.
        day = kDay1900 + whole - (whole > 60 ? 1 : 0);
    }
    if (day > kLastDay) return std::nullopt;
    const CivilDate date = CivilFromDays(day);
    return Mmddyyyy(date.month, date.day, date.year);
}

std::optional<double> DateSerial(std::string_view text, bool date1904) {
    if (text.size() != 8 || !IsDigits(text)) return std::nullopt;
    // This case must come before CivilText, which would reject 02/29/1900; in the 1904 system that
    // text falls through and is rejected.
    if (text == "02291900" && !date1904) return 60.0;  // the day the 1900 system counts
    const unsigned month = Digits(text.substr(0, 2)), day = Digits(text.substr(2, 2));
    const std::int64_t year = Digits(text.substr(4));
    if (!CivilText(year, month, day)) return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, month, day);
    if (date1904) return days < kDay1904 ? std::nullopt : std::optional<double>(static_cast<double>(days - kDay1904));
    const std::int64_t serial = days - kDay1900;
    // The reverse of the leap-day shift: 03/01/1900 is 60 days after serial 0 and gives serial 61.
    return static_cast<double>(serial >= 60 ? serial + 1 : serial);
}

std::optional<std::string> IsoDateText(std::string_view iso) {
    // Only the first ten characters are checked; anything after them must begin with 'T' or a
    // space.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
    if (!IsDigits(iso.substr(0, 4)) || !IsDigits(iso.substr(5, 2)) || !IsDigits(iso.substr(8, 2)))
        return std::nullopt;
    if (iso.size() > 10 && iso[10] != 'T' && iso[10] != ' ') return std::nullopt;
    return CivilText(Digits(iso.substr(0, 4)), Digits(iso.substr(5, 2)), Digits(iso.substr(8, 2)));
}

bool IsDateFormat(int numFmtId, std::string_view code) {
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47)) return true;
    // Any other built-in id without a code is not a date; an id from 164 up, or any id with a
    // code, is judged by scanning the code.
    if (numFmtId < 164 && code.empty()) return false;  // another built-in format
    bool day = false, month = false, year = false, hourOrSecond = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {  // quoted text
            const auto close = code.find('"', i + 1);
            // An unclosed quote ends the scan, and the letters seen so far decide the result.
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {  // an escaped, spacing or fill character
            // Skips the one character that follows, which is shown literally and never read as a
            // date letter.
            ++i;
            continue;
        }
        if (c == '[') {  // a colour, a condition, a locale; [h] [mm] [ss] are elapsed time
            const auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            // A bracket holding only h, m or s letters makes the whole format an elapsed time and
            // never a date: "[h]:mm:ss" gives false.
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return false;
            i = close;
            continue;
        }
        // "h:mm" sets month and hourOrSecond together, so it counts as minutes and not a date,
        // while "mmm" alone is a date.
        switch (c) {
        case 'd': case 'D': day = true; break;
        case 'm': case 'M': month = true; break;
        case 'y': case 'Y': year = true; break;
        case 'h': case 'H': case 's': case 'S': hourOrSecond = true; break;
        default: break;
        }
    }
    // An "m" beside hours or seconds alone is minutes: a time of day, not a date.
    return day || year || (month && !hourOrSecond);
}

}  // namespace ql
