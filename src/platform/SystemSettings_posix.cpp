// The regional settings of the locale the process runs in (LC_ALL, LANG ...), through Qt.

#include "platform/LocaleSettings.h"
#include "platform/SystemSettings.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace ql {

namespace {

bool IsCOrPosix(const QLocale& locale) {
    return locale.language() == QLocale::C || locale.name() == QLatin1String("C") ||
           locale.name() == QLatin1String("POSIX");
}

// The character as one byte when it is plain ASCII (and not a control character).
std::optional<char> AsciiByte(QChar ch) {
    const char16_t code = ch.unicode();
    if (code <= 32 || code >= 127) return std::nullopt;
    return static_cast<char>(code);
}

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.size() != 1) return '.';
    return AsciiByte(point.front()).value_or('.');
}

bool IsLetter(QChar ch) {
    return ch.isLetter();
}

// The first of d, m and y (either case) in the short date pattern decides the order.
DateOrder DateOrderOf(const QString& pattern) {
    for (QChar ch : pattern) {
        switch (ch.toLower().unicode()) {
            case u'd':
                return DateOrder::DayMonthYear;
            case u'm':
                return DateOrder::MonthDayYear;
            case u'y':
                return DateOrder::YearMonthDay;
            default:
                break;
        }
    }
    return DateOrder::MonthDayYear;
}

// The first character of the pattern that is not a letter.
char DateSeparatorOf(const QString& pattern) {
    for (QChar ch : pattern) {
        if (!IsLetter(ch)) return AsciiByte(ch).value_or('/');
    }
    return '/';
}

}  // namespace

RegionalSettings RegionalSettingsFromLocale(const QLocale& locale) {
    RegionalSettings settings;
    if (IsCOrPosix(locale)) return settings;
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    settings.decimalSeparator = DecimalSeparatorOf(locale);
    settings.dateSeparator = DateSeparatorOf(pattern);
    settings.dateOrder = DateOrderOf(pattern);
    return settings;
}

RegionalSettings SystemRegionalSettings() {
    return RegionalSettingsFromLocale(QLocale::system());
}

}  // namespace ql
