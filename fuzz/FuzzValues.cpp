// Feeds arbitrary values to the conversions of every field type code: the first
// byte is the code, the second picks the regional settings, the rest is the value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "values/Conversions.h"
#include "values/FieldTypes.h"
#include "values/StringHelpers.h"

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

    std::string stored;
    const ql::ConversionOutcome outcome =
        ql::ConvertValue(code, ql::TrimBlanksView(value), context, stored);
    if (!outcome.accepted && outcome.errorPhrase.empty()) __builtin_trap();
    ql::ParseInteger(value);
    ql::ParseFloat(value, context.settings);
    ql::ParseCurrency(value, context.settings);
    if (const auto date = ql::ParseDate(value, context.settings, context.currentYear)) {
        if (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31) __builtin_trap();
    }
    return 0;
}
