/*
 * Tests ParseFloat, ParseCurrency and ParseDate. Each reads text under a RegionalSettings and
 * returns an optional, where an empty optional means the text is rejected. Most checks are gtest
 * parameter suites: each case pairs a text with its expected optional, and one test body runs
 * every case. The float and currency cases pin down rounding through an extended-precision value,
 * including the exact overflow tie, which is read from a fixture file. The date cases fix the
 * separator, the field order and the two-digit-year window relative to the current year passed in.
 */
#include "values/Conversions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace ql {
namespace {

// Default settings. As the cases below show, they read "." as the decimal point and "/" dates in
// month-day-year order.
constexpr RegionalSettings kDefaults{};
// The brace order is decimal separator, date separator, date order, as kYearMonthDay below
// confirms by reading "-" dates.
constexpr RegionalSettings kCommaDecimal{',', '/', DateOrder::MonthDayYear};
constexpr double kInf = std::numeric_limits<double>::infinity();
// Expected value for a case that ParseFloat must reject.
constexpr std::optional<double> kNoFloat = std::nullopt;

struct FloatCase {
    const char* text;
    std::optional<double> expected;
};

class ParseFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(ParseFloatTest, DefaultSettings) {
    const FloatCase& c = GetParam();
    const auto result = ParseFloat(c.text, kDefaults);
    // Checks presence first, so *c.expected is only dereferenced when both sides hold a value.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << "text: \"" << c.text << "\"";
    if (result) {
        EXPECT_EQ(*result, *c.expected) << "text: \"" << c.text << "\"";
    }
}

// Blanks around the number are trimmed, but tabs are not. Either side of the point may be empty,
// so "." alone is 0. An exponent marker with no digits is ignored: "1e-" reads as 1. The exponent
// may have many leading zeros. Grouping commas, signs after the first one and trailing text are
// all rejected.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ParseFloatTest,
    ::testing::Values(FloatCase{" 1.5 ", 1.5}, FloatCase{"5.", 5.0}, FloatCase{".5", 0.5},
                      FloatCase{".", 0.0}, FloatCase{"1E", 1.0}, FloatCase{"1e-", 1.0},
                      FloatCase{"1e+2", 100.0}, FloatCase{"1e-3", 0.001}, FloatCase{"-2.5", -2.5},
                      FloatCase{"+2.5", 2.5}, FloatCase{"0.1", 0.1}, FloatCase{"007.50", 7.5},
                      FloatCase{"1e0000000000003", 1000.0}, FloatCase{"1,5", kNoFloat},
                      FloatCase{"E5", kNoFloat}, FloatCase{"+-5", kNoFloat},
                      FloatCase{"-", kNoFloat}, FloatCase{"", kNoFloat}, FloatCase{" ", kNoFloat},
                      FloatCase{"\t1", kNoFloat}, FloatCase{"1\t", kNoFloat},
                      FloatCase{"- 1", kNoFloat}, FloatCase{"1 e3", kNoFloat},
                      FloatCase{"1.5.2", kNoFloat}, FloatCase{"12%", kNoFloat},
                      FloatCase{"$5", kNoFloat}, FloatCase{"1e3x", kNoFloat},
                      FloatCase{"1ee3", kNoFloat}, FloatCase{"1e--3", kNoFloat}));

// Values above DBL_MAX but inside the extended range give infinity. Values past the extended
// overflow, such as 1e4933, are rejected. Underflow to 0 is accepted down to 1e-4999, but 1e-5000
// is rejected. A zero mantissa with a huge exponent, "0e4999", is still 0.
INSTANTIATE_TEST_SUITE_P(
    Range, ParseFloatTest,
    ::testing::Values(
        FloatCase{"1.7976931348623157e308", DBL_MAX}, FloatCase{"1.8e308", kInf},
        FloatCase{"1e500", kInf}, FloatCase{"-1e500", -kInf}, FloatCase{"1e4000", kInf},
        FloatCase{"1e4932", kInf}, FloatCase{"1e4933", kNoFloat}, FloatCase{"-1e4933", kNoFloat},
        FloatCase{"1e4999", kNoFloat}, FloatCase{"1e5000", kNoFloat}, FloatCase{"0e4999", 0.0},
        FloatCase{"1e-4999", 0.0}, FloatCase{"1e-5000", kNoFloat}, FloatCase{"4.9e-324", 4.9e-324},
        FloatCase{"1e-400", 0.0},
        // The exact overflow threshold is 1.18973149535723176505351...e4932,
        // half an ulp above the largest extended value.
        FloatCase{"1.189731495357231765053511589829488667966254e4932", kInf},
        FloatCase{"1.189731495357231765053511589829488667966255e4932", kNoFloat},
        FloatCase{"0.0000000001189731495357231765053511589829488667966254e4942", kInf},
        FloatCase{"1189731495357231765053511589829488667966255e4890", kNoFloat}));

TEST(ParseFloatTest, ExactOverflowThreshold) {
    // The fixture's first line is the overflow threshold written as a 4933-digit integer.
    std::ifstream file(QL_FIXTURES_DIR "/extended_overflow_threshold.txt");
    std::string threshold;
    ASSERT_TRUE(std::getline(file, threshold));
    ASSERT_EQ(threshold.size(), 4933u);
    // The threshold itself is a tie that rounds up to infinity.
    EXPECT_FALSE(ParseFloat(threshold, kDefaults));
    // "0e-1" leaves the value equal to the tie, while ".0000001" puts it just above. Both must
    // still be rejected.
    EXPECT_FALSE(ParseFloat(threshold + "0e-1", kDefaults));
    EXPECT_FALSE(ParseFloat(threshold + ".0000001", kDefaults));
    std::string below = threshold;
    // The last digit must not be '0', so that decrementing it keeps a digit and makes a value just
    // below the tie.
    ASSERT_NE(below.back(), '0');
    --below.back();
    // Just below the tie, the value rounds to the largest extended value, and that overflows the
    // double range to infinity rather than being rejected.
    EXPECT_EQ(ParseFloat(below, kDefaults), kInf);
    EXPECT_EQ(ParseFloat(below + ".9999999", kDefaults), kInf);
    EXPECT_EQ(ParseFloat("-" + below, kDefaults), -kInf);
}

TEST(ParseFloatTest, ReadsTheRegionalDecimalSeparator) {
    EXPECT_EQ(ParseFloat("1,5", kCommaDecimal), 1.5);
    // Under a "," separator a lone "," reads as 0. "." is not accepted, and "," never groups
    // thousands, so "1,000,5" fails.
    EXPECT_EQ(ParseFloat(",", kCommaDecimal), 0.0);
    EXPECT_EQ(ParseFloat("150", kCommaDecimal), 150.0);
    EXPECT_FALSE(ParseFloat("1.50", kCommaDecimal));
    EXPECT_FALSE(ParseFloat("1,000,5", kCommaDecimal));
}

TEST(ParseFloatTest, LongDigitStringsRoundInExtendedPrecisionThenToDouble) {
    // 1 + 2^-53 is half-way between 1 and the next double. A little above it first
    // rounds to exactly 1 + 2^-53 in extended precision, then to even: 1.
    const std::string exactHalf = "1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(ParseFloat(exactHalf, kDefaults), 1.0);
    EXPECT_EQ(ParseFloat(exactHalf + "000000001", kDefaults), 1.0);
    // Beyond half an extended ulp (2^-64) above the tie it rounds up.
    EXPECT_EQ(ParseFloat("1.0000000000000001111", kDefaults), 1.0000000000000002);
    EXPECT_EQ(ParseFloat("0.99999999999999999999", kDefaults), 1.0);
    // 300 leading zeros are ignored, and the 300 trailing zeros scale the "1" up to 1e300.
    EXPECT_EQ(ParseFloat(std::string(300, '0') + "1" + std::string(300, '0'), kDefaults), 1e300);
    // Only about 17 significant digits can reach the double, so the tail is rounded off.
    EXPECT_EQ(ParseFloat("123456789.123456789123456789", kDefaults), 123456789.12345679);
    // More digits than are used exactly: the rest still counts as a little more.
    EXPECT_EQ(ParseFloat("1." + std::string(2000, '0') + "1", kDefaults), 1.0);
    // A long run of 9s after "2." rounds up across the point to exactly 3.
    EXPECT_EQ(ParseFloat("2." + std::string(3000, '9'), kDefaults), 3.0);
}

TEST(ParseFloatTest, SmallestDoublesAreRoundedFromTheExtendedValue) {
    // The least subnormal and the least normal double both survive the extended step unchanged.
    EXPECT_EQ(ParseFloat("4.9406564584124654e-324", kDefaults), 4.9406564584124654e-324);
    EXPECT_EQ(ParseFloat("2.2250738585072014e-308", kDefaults), 2.2250738585072014e-308);
    EXPECT_EQ(ParseFloat("2.4703282292062327e-324", kDefaults), 0.0);  // below half of the least
    // The last digit moves the value just past half of the least subnormal, so it rounds up to
    // that subnormal instead of to 0.
    EXPECT_EQ(ParseFloat("2.4703282292062328e-324", kDefaults), 4.9406564584124654e-324);
    EXPECT_EQ(ParseFloat("-1e-330", kDefaults), -0.0);
}

struct CurrencyCase {
    const char* text;
    std::optional<std::int64_t> expected;
};

class ParseCurrencyTest : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(ParseCurrencyTest, DefaultSettings) {
    const CurrencyCase& c = GetParam();
    // The optionals are compared directly, so a nullopt expectation also checks the rejection.
    EXPECT_EQ(ParseCurrency(c.text, kDefaults), c.expected) << "text: \"" << c.text << "\"";
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::optional<std::int64_t> kNoAmount = std::nullopt;

// Results count ten-thousandths: "5" gives 50000 and "-12.5" gives -125000. The fifth decimal
// rounds half to even: "1.23455" gives 12346, "1.23445" gives 12344, and "0.00015" gives 2. The
// range is ±(2^63-1) ten-thousandths, so INT64_MIN ("-…5808") is rejected. "461168601842738.79035"
// is exactly 4611686018427387903.5 units, which ties to the even 2^62. Currency symbols,
// parentheses, trailing signs and "," are rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCurrencyTest,
    ::testing::Values(
        CurrencyCase{"5", 50000}, CurrencyCase{" 5 ", 50000}, CurrencyCase{"-12.5", -125000},
        CurrencyCase{".", 0}, CurrencyCase{"1.23456", 12346}, CurrencyCase{"1.23455", 12346},
        CurrencyCase{"1.23445", 12344}, CurrencyCase{"1.234450001", 12345},
        CurrencyCase{"-1.23455", -12346}, CurrencyCase{"0.00005", 0}, CurrencyCase{"0.000051", 1},
        CurrencyCase{"0.00015", 2}, CurrencyCase{"1e-9", 0}, CurrencyCase{"1e-4999", 0},
        CurrencyCase{"0e4999", 0}, CurrencyCase{"1e14", 1000000000000000000},
        CurrencyCase{"000000000000000000000000001", 10000},
        CurrencyCase{"922337203685477.5807", kMax}, CurrencyCase{"-922337203685477.5807", -kMax},
        // Just below ...5807.5: extended precision keeps halves of a unit there, so it
        // becomes ...5807.5, and that rounds to the even ...5808, which does not fit.
        CurrencyCase{"922337203685477.58074999", kNoAmount},
        CurrencyCase{"922337203685477.58073", kNoAmount},
        CurrencyCase{"922337203685477.580725", kMax},
        CurrencyCase{"-922337203685477.58073", kNoAmount},
        CurrencyCase{"461168601842738.79035", 4611686018427387904},
        CurrencyCase{"0.00004999999999999999999999", 0},
        CurrencyCase{"9.223372036854775807e14", kMax},
        CurrencyCase{"922337203685477.5808", kNoAmount},
        CurrencyCase{"-922337203685477.5808", kNoAmount},
        CurrencyCase{"922337203685477.58075", kNoAmount},
        CurrencyCase{"922337203685478", kNoAmount}, CurrencyCase{"1e15", kNoAmount},
        CurrencyCase{"99999999999999999999", kNoAmount}, CurrencyCase{"1e4999", kNoAmount},
        CurrencyCase{"1e-5000", kNoAmount}, CurrencyCase{"", kNoAmount},
        CurrencyCase{"$5", kNoAmount}, CurrencyCase{"5,00", kNoAmount},
        CurrencyCase{"(5.00)", kNoAmount}, CurrencyCase{"5-", kNoAmount}));

TEST(ParseCurrencyTest, ReadsTheRegionalDecimalSeparator) {
    // Under a "," separator the amount is still in ten-thousandths: "1,50" gives 15000.
    EXPECT_EQ(ParseCurrency("1,50", kCommaDecimal), 15000);
    EXPECT_EQ(ParseCurrency("150", kCommaDecimal), 1500000);
    EXPECT_FALSE(ParseCurrency("1.50", kCommaDecimal));
}

struct DateCase {
    RegionalSettings settings;
    const char* text;
    std::optional<CalendarDate> expected;
};

class ParseDateTest : public ::testing::TestWithParam<DateCase> {};

// The current year passed to every ParseDate below. With 2019, the two-digit years map into
// 1969..2068.
constexpr int kCurrentYear = 2019;

TEST_P(ParseDateTest, Reads) {
    const DateCase& c = GetParam();
    EXPECT_EQ(ParseDate(c.text, c.settings, kCurrentYear), c.expected)
        << "text: \"" << c.text << "\"";
}

constexpr RegionalSettings kDayMonthYear{'.', '/', DateOrder::DayMonthYear};
constexpr RegionalSettings kYearMonthDay{'.', '-', DateOrder::YearMonthDay};
constexpr RegionalSettings kDotted{',', '.', DateOrder::DayMonthYear};
constexpr std::optional<CalendarDate> kNoDate = std::nullopt;

// Builds a case under the default settings, which read dates as month/day/year.
DateCase Mdy(const char* text, std::optional<CalendarDate> expected) {
    return {kDefaults, text, expected};
}

// A missing year takes the current one. One trailing separator is allowed after a year but not in
// place of it. Blanks around each part are trimmed, but tabs are not. Three- and four-digit years
// are taken literally, so "019" is year 19. The year must be 1..9999, and the day must exist, so
// 2000 is a leap year and 1900 is not.
INSTANTIATE_TEST_SUITE_P(
    MonthDayYear, ParseDateTest,
    ::testing::Values(
        Mdy("12/31/19", CalendarDate{2019, 12, 31}), Mdy("12/31/69", CalendarDate{1969, 12, 31}),
        Mdy("12/31/68", CalendarDate{2068, 12, 31}), Mdy("1/1/0", CalendarDate{2000, 1, 1}),
        Mdy("1/2/2019", CalendarDate{2019, 1, 2}), Mdy("2/3", CalendarDate{2019, 2, 3}),
        Mdy("2/3/2019/", CalendarDate{2019, 2, 3}), Mdy("2/3/ ", kNoDate),
        Mdy("2/3/2019/ ", CalendarDate{2019, 2, 3}), Mdy("2/3/2019 /", kNoDate),
        Mdy(" 2 / 3 / 2019 ", CalendarDate{2019, 2, 3}),
        Mdy("0002/0003/02019", CalendarDate{2019, 2, 3}), Mdy("1/1/019", CalendarDate{19, 1, 1}),
        Mdy("1/1/0019", CalendarDate{19, 1, 1}), Mdy("12/31/9999", CalendarDate{9999, 12, 31}),
        Mdy("2/29/2020", CalendarDate{2020, 2, 29}), Mdy("2/29/2000", CalendarDate{2000, 2, 29}),
        Mdy("2/29/2019", kNoDate), Mdy("2/29/1900", kNoDate), Mdy("4/31/2019", kNoDate),
        Mdy("01/01/0000", kNoDate), Mdy("0/1/2019", kNoDate), Mdy("1/0/2019", kNoDate),
        Mdy("13/01/2019", kNoDate), Mdy("1/1/10000", kNoDate), Mdy("2/3/", kNoDate),
        Mdy("2/3//", kNoDate), Mdy("1//2019", kNoDate), Mdy("/1/2019", kNoDate),
        Mdy("2019-12-31", kNoDate), Mdy("12-31-2019", kNoDate), Mdy("12/31/2019x", kNoDate),
        Mdy("12/31/2019\t", kNoDate), Mdy("12", kNoDate), Mdy("", kNoDate),
        Mdy("1/2/3/4", kNoDate)));

// The separator must be the one in the settings. Under year-month-day order, two parts are read as
// month and day in the current year.
INSTANTIATE_TEST_SUITE_P(
    OtherSettings, ParseDateTest,
    ::testing::Values(DateCase{kDayMonthYear, "31/12/2019", CalendarDate{2019, 12, 31}},
                      DateCase{kDayMonthYear, "12/31/2019", kNoDate},
                      DateCase{kDayMonthYear, "3/2", CalendarDate{2019, 2, 3}},
                      DateCase{kYearMonthDay, "2019-12-31", CalendarDate{2019, 12, 31}},
                      DateCase{kYearMonthDay, "19-12-31", CalendarDate{2019, 12, 31}},
                      DateCase{kYearMonthDay, "12-31", CalendarDate{2019, 12, 31}},
                      DateCase{kYearMonthDay, "2019/12/31", kNoDate},
                      DateCase{kDotted, "31.12.2019", CalendarDate{2019, 12, 31}},
                      DateCase{kDotted, "31.12.2019.", CalendarDate{2019, 12, 31}},
                      DateCase{kDotted, "31.12.", kNoDate},
                      DateCase{kDotted, "31/12/2019", kNoDate}));

// The window runs from current-50 to current+49. With 2070, "19" gives 2119 and "20" gives 2020.
// With 2000, "49" gives 2049 and "50" gives 1950. A date without a year is checked against the
// current year, so Feb 29 fails in 2019.
TEST(ParseDateTest, TwoDigitYearWindowFollowsTheCurrentYear) {
    EXPECT_EQ(ParseDate("1/1/19", kDefaults, 2070), (CalendarDate{2119, 1, 1}));
    EXPECT_EQ(ParseDate("1/1/20", kDefaults, 2070), (CalendarDate{2020, 1, 1}));
    EXPECT_EQ(ParseDate("1/1/49", kDefaults, 2000), (CalendarDate{2049, 1, 1}));
    EXPECT_EQ(ParseDate("1/1/50", kDefaults, 2000), (CalendarDate{1950, 1, 1}));
    EXPECT_EQ(ParseDate("2/29", kDefaults, 2020), (CalendarDate{2020, 2, 29}));
    EXPECT_FALSE(ParseDate("2/29", kDefaults, 2019));
}

}  // namespace
}  // namespace ql
