#include <QDate>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include "platform/SystemSettings.h"

namespace ql {
namespace {

struct LocaleCase {
    const char* name;
    const char* shortDatePattern;  // what Qt reports, checked so a change in Qt shows up
    RegionalSettings expected;
};

class RegionalSettingsFromLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(RegionalSettingsFromLocaleTest, ReadsSeparatorsAndOrder) {
    const LocaleCase& c = GetParam();
    const QLocale locale(QString::fromLatin1(c.name));
    EXPECT_EQ(locale.dateFormat(QLocale::ShortFormat), QString::fromLatin1(c.shortDatePattern));
    const RegionalSettings settings = RegionalSettingsFromLocale(locale);
    EXPECT_EQ(settings.decimalSeparator, c.expected.decimalSeparator) << c.name;
    EXPECT_EQ(settings.dateSeparator, c.expected.dateSeparator) << c.name;
    EXPECT_EQ(settings.dateOrder, c.expected.dateOrder) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, RegionalSettingsFromLocaleTest,
    ::testing::Values(LocaleCase{"en_US", "M/d/yy", {'.', '/', DateOrder::MonthDayYear}},
                      LocaleCase{"en_GB", "dd/MM/yyyy", {'.', '/', DateOrder::DayMonthYear}},
                      LocaleCase{"de_DE", "dd.MM.yy", {',', '.', DateOrder::DayMonthYear}},
                      LocaleCase{"ja_JP", "yyyy/MM/dd", {'.', '/', DateOrder::YearMonthDay}},
                      LocaleCase{"nl_NL", "dd-MM-yyyy", {',', '-', DateOrder::DayMonthYear}},
                      LocaleCase{"hu_HU", "yyyy. MM. dd.", {',', '.', DateOrder::YearMonthDay}}));

TEST(RegionalSettingsTest, CAndPosixLocalesGiveTheDefaults) {
    // The C locale's own short pattern ("d MMM yyyy") would otherwise mean day first.
    EXPECT_EQ(RegionalSettingsFromLocale(QLocale::c()), RegionalSettings{});
    EXPECT_EQ(RegionalSettingsFromLocale(QLocale(QString::fromLatin1("C"))), RegionalSettings{});
    EXPECT_EQ(RegionalSettingsFromLocale(QLocale(QString::fromLatin1("POSIX"))),
              RegionalSettings{});
}

TEST(RegionalSettingsTest, SystemValueContextCarriesTheCurrentYear) {
    const ValueContext context = SystemValueContext();
    EXPECT_EQ(context.currentYear, QDate::currentDate().year());
    EXPECT_EQ(context.settings, SystemRegionalSettings());
}

}  // namespace
}  // namespace ql
