// The user's regional settings as Windows keeps them (Control Panel, Region), read afresh
// at every call so that a change the system announces is picked up.

#include <windows.h>

#include <optional>
#include <string>

#include "platform/SystemSettings.h"

namespace ql {

namespace {

std::wstring UserLocaleInfo(LCTYPE item) {
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH * 2] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer,
                                       static_cast<int>(std::size(buffer)));
    return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : L"";
}

// The character as one byte when it is plain ASCII (and not a control character).
std::optional<char> AsciiByte(wchar_t ch) {
    if (ch <= 32 || ch >= 127) return std::nullopt;
    return static_cast<char>(ch);
}

char DecimalSeparatorOf(const std::wstring& text) {
    if (text.size() != 1) return '.';
    return AsciiByte(text.front()).value_or('.');
}

// The first of d, m and y (either case) in the short date pattern decides the order.
DateOrder DateOrderOf(const std::wstring& pattern) {
    for (const wchar_t ch : pattern) {
        switch (ch) {
            case L'd': case L'D': return DateOrder::DayMonthYear;
            case L'm': case L'M': return DateOrder::MonthDayYear;
            case L'y': case L'Y': return DateOrder::YearMonthDay;
            default: break;
        }
    }
    return DateOrder::MonthDayYear;
}

// The first character of the pattern that is not a letter.
char DateSeparatorOf(const std::wstring& pattern) {
    for (const wchar_t ch : pattern) {
        if (!IsCharAlphaW(ch)) return AsciiByte(ch).value_or('/');
    }
    return '/';
}

}  // namespace

RegionalSettings SystemRegionalSettings() {
    const std::wstring pattern = UserLocaleInfo(LOCALE_SSHORTDATE);
    RegionalSettings settings;
    settings.decimalSeparator = DecimalSeparatorOf(UserLocaleInfo(LOCALE_SDECIMAL));
    settings.dateSeparator = DateSeparatorOf(pattern);
    settings.dateOrder = DateOrderOf(pattern);
    return settings;
}

}  // namespace ql
