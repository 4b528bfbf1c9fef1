// Feeds arbitrary values to the conversions of every field type code: the first
// byte is the code, the second picks the regional settings, the rest is the value.
// Besides not failing, every accepted value must be stored in its code's form, every
// rejection must carry its phrase, and the number conversions must agree.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/Conversions.h"
#include "values/FieldTypes.h"
#include "values/StringHelpers.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool IsDigits(std::string_view text, std::size_t size) {
    return text.size() == size && ql::IsAllDigits(text);
}

int DaysIn(int month, int year) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Eight digits MMDDYYYY naming a day of the calendar.
bool IsStoredDate(std::string_view text) {
    if (!IsDigits(text, 8)) return false;
    const int month = std::stoi(std::string(text.substr(0, 2)));
    const int day = std::stoi(std::string(text.substr(2, 2)));
    const int year = std::stoi(std::string(text.substr(4, 4)));
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(month, year);
}

// What an accepted value of each code may be stored as.
void CheckStored(char code, std::string_view trimmed, std::string_view stored,
                 const ql::RegionalSettings& settings) {
    switch (code) {
        case '$':
        case 'o':
        case 'h':
        case 'p':
            Check(stored == trimmed);
            break;
        case 'O':
            Check(stored == ql::UpperCaseAscii(trimmed));
            break;
        case 'I':
            Check(stored.empty() || stored == "X");
            break;
        case 'C':
        case 'c':
            Check(ql::ParseCurrency(stored, settings).has_value());
            if (code == 'c') Check(stored.find('-') == std::string_view::npos);
            break;
        case 'w':
            Check(ql::ParseInteger(stored).has_value());
            break;
        case '#':
            Check(ql::ParseFloat(stored, settings).has_value());
            break;
        case 'n':
        case 'N':
            Check(stored.empty() || IsDigits(stored, 9));
            break;
        case 'D':
            Check(IsStoredDate(stored));
            break;
        case 'd':
        case 'b':
            Check(stored.empty() || IsStoredDate(stored));
            break;
        case 'Y':
            Check(!stored.empty());
            break;
        case 'u':
            Check(stored.empty() || IsDigits(stored, 2));
            break;
        case 'g':
            Check(stored.size() == 1 && stored[0] >= '1' && stored[0] <= '9');
            break;
        default:
            break;
    }
}

// A currency amount is the decimal number it reads as, in ten-thousandths.
void CheckNumbersAgree(std::string_view value, const ql::RegionalSettings& settings) {
    const auto currency = ql::ParseCurrency(value, settings);
    if (!currency) return;
    const auto number = ql::ParseFloat(value, settings);
    Check(number.has_value());
    const double scaled = *number * 10000.0;
    Check(std::fabs(scaled - static_cast<double>(*currency)) <= 1.0 + std::fabs(scaled) * 1e-12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char code = static_cast<char>(data[0]);
    ql::ValueContext context;
    context.currentYear = 1900 + data[1] % 200;
    if (data[1] & 1) context.settings.decimalSeparator = ',';
    if (data[1] & 2) context.settings.dateOrder = ql::DateOrder::DayMonthYear;
    if (data[1] & 4) context.settings.dateOrder = ql::DateOrder::YearMonthDay;
    if (data[1] & 8) context.settings.dateSeparator = '-';
    const std::string_view value(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string_view trimmed = ql::TrimBlanksView(value);

    std::string stored;
    const ql::ConversionOutcome outcome = ql::ConvertValue(code, trimmed, context, stored);
    if (outcome.accepted) {
        CheckStored(code, trimmed, stored, context.settings);
    } else {
        Check(!outcome.errorPhrase.empty() && outcome.errorPhrase.back() == ' ');
    }
    if (!ql::IsTinCode(code)) Check(outcome.tinType.empty());

    // The same value converts the same way again.
    std::string again;
    const ql::ConversionOutcome second = ql::ConvertValue(code, trimmed, context, again);
    Check(second.accepted == outcome.accepted && (!outcome.accepted || again == stored));

    ql::ParseInteger(value);
    CheckNumbersAgree(value, context.settings);
    if (const auto date = ql::ParseDate(value, context.settings, context.currentYear)) {
        Check(date->month >= 1 && date->month <= 12 && date->day >= 1 &&
              date->day <= DaysIn(date->month, date->year));
    }
    return 0;
}
