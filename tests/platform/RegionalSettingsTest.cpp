#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#ifndef _WIN32
#include <QLocale>
#include <QString>

#include "platform/LocaleSettings.h"
#endif

#include "platform/SystemSettings.h"

namespace ql {
namespace {

#ifndef _WIN32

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

#endif

TEST(RegionalSettingsTest, SystemValueContextCarriesTheCurrentYear) {
    const ValueContext context = SystemValueContext();
    const std::time_t now = std::time(nullptr);
    EXPECT_EQ(context.currentYear, std::localtime(&now)->tm_year + 1900);
    EXPECT_EQ(context.settings, SystemRegionalSettings());
}

// The settings of the user's locale as a whole. QL_EXPECTED_REGIONAL_SETTINGS names what
// the locale the test runs in must give: decimal separator, date separator and the order
// as DMY, MDY or YMD (",.DMY" for German); without it there is nothing to compare.
TEST(RegionalSettingsTest, SystemSettingsFollowTheUsersLocale) {
    const char* expected = std::getenv("QL_EXPECTED_REGIONAL_SETTINGS");
    if (expected == nullptr) GTEST_SKIP() << "QL_EXPECTED_REGIONAL_SETTINGS is not set";
    const std::string text = expected;
    ASSERT_EQ(text.size(), 5u) << text;
    const std::string order = text.substr(2);
    const DateOrder expectedOrder = order == "DMY"   ? DateOrder::DayMonthYear
                                    : order == "YMD" ? DateOrder::YearMonthDay
                                                     : DateOrder::MonthDayYear;
    const RegionalSettings settings = SystemRegionalSettings();
    EXPECT_EQ(settings.decimalSeparator, text[0]);
    EXPECT_EQ(settings.dateSeparator, text[1]);
    EXPECT_EQ(settings.dateOrder, expectedOrder);
}

}  // namespace
}  // namespace ql
