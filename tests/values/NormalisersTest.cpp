/*
 * Checks the in-place value normalisers by giving each one a table of raw texts and comparing the
 * rewritten string with the expected one. Most tests go through ExpectAll, which applies a
 * callback to each row. The regional settings below change how numbers and dates are read.
 * CleanDate also gets a fixed current year, so the expected dates do not depend on the clock.
 */
#include "values/Normalisers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ql {
namespace {

struct Case {
    std::string input;
    std::string expected;
};

constexpr RegionalSettings kDefaults{};
constexpr RegionalSettings kCommaDecimal{',', '/', DateOrder::MonthDayYear};
constexpr RegionalSettings kDayMonthYear{'.', '/', DateOrder::DayMonthYear};
constexpr RegionalSettings kDottedDates{',', '.', DateOrder::DayMonthYear};
// Passed to CleanDate as the year for dates written without one, so "2/3" becomes 02032019.
constexpr int kCurrentYear = 2019;

// Each case runs on a fresh copy of its input, so one row cannot leak into the next. The original
// input goes into the failure message because the rewritten value alone would not show which row
// failed.
void ExpectAll(const std::vector<Case>& cases, const std::function<void(std::string&)>& clean) {
    for (const Case& c : cases) {
        std::string value = c.input;
        clean(value);
        EXPECT_EQ(value, c.expected) << "input: \"" << c.input << "\"";
    }
}

TEST(NormalisersTest, CleanCurrencySigned) {
    // Only currency signs, plus signs and grouping commas are removed. The blank after "$"
    // survives, and a trailing minus and parentheses stay as written. Text left empty or holding
    // only blanks becomes "0".
    ExpectAll({{"$1,234.56", "1234.56"},
               {"+5", "5"},
               {"$ 5", " 5"},
               {"-1,234.50", "-1234.50"},
               {"5-", "5-"},
               {"$", "0"},
               {"", "0"},
               {" $, ", "0"},
               {"(5.00)", "(5.00)"}},
              [](std::string& v) { CleanCurrency(v, 'C'); });
}

TEST(NormalisersTest, CleanCurrencyNonNegativeDropsMinusSigns) {
    // With the lowercase flag every minus sign is dropped, leading or trailing, and a lone "-"
    // ends up as "0".
    ExpectAll({{"-12.50", "12.50"}, {"5-", "5"}, {"-1,234.50", "1234.50"}, {"-", "0"}, {"", "0"}},
              [](std::string& v) { CleanCurrency(v, 'c'); });
}

TEST(NormalisersTest, CleanWholeNumber) {
    // A value is rewritten only when it reads as a whole number: "1,000.00" and "1e3" collapse to
    // plain digits and "-0" loses its sign. Fractions, words, currency and an exponent too large
    // to expand come back unchanged. Values beyond the 32-bit range are still accepted, as the
    // 2147483648 and -4294967297 rows show.
    ExpectAll({{"1,000.00", "1000"},
               {"1,000", "1000"},
               {"2.0", "2"},
               {"1e3", "1000"},
               {"007", "7"},
               {"-0", "0"},
               {"-3", "-3"},
               {" 12 ", "12"},
               {"+", "0"},
               {"", "0"},
               {"2147483647", "2147483647"},
               {"-2147483648", "-2147483648"},
               {"2147483648", "2147483648"},
               {"4294967296", "4294967296"},
               {"-4294967297", "-4294967297"},
               {"1e500", "1e500"},
               {"2.5", "2.5"},
               {"abc", "abc"},
               {"$10", "$10"}},
              [](std::string& v) { CleanWholeNumber(v, kDefaults); });
}

TEST(NormalisersTest, CleanWholeNumberWithCommaDecimalSeparator) {
    // Under kCommaDecimal "2.0" is no longer collapsed to 2, while "1,50" still has its comma
    // removed and becomes 150.
    ExpectAll({{"1,50", "150"}, {"2.0", "2.0"}, {"1e3", "1000"}},
              [](std::string& v) { CleanWholeNumber(v, kCommaDecimal); });
}

TEST(NormalisersTest, CleanFloatKeepsTheWrittenForm) {
    // Unlike CleanWholeNumber, the written form is kept: the exponent, percent sign and trailing
    // zeros stay, and only "$", "+" and grouping commas go.
    ExpectAll({{"1,234.5", "1234.5"},
               {"$+1e3", "1e3"},
               {"12%", "12%"},
               {"-0.50", "-0.50"},
               {"", "0"},
               {" ", "0"},
               {"$", "0"}},
              CleanFloat);
}

TEST(NormalisersTest, CleanTinType) {
    // Only the exact codes "1" and "2" are mapped, empty becomes "N/A", and anything else passes
    // through, even "1" with a leading blank.
    ExpectAll({{"", "N/A"}, {"1", "EIN"}, {"2", "SSN"}, {"3", "3"}, {"ein", "ein"}, {" 1", " 1"}},
              CleanTinType);
}

TEST(NormalisersTest, CleanIndicator) {
    // Matching ignores case but not blanks. Recognised yes-words become "X", and no-words and
    // empty text become "". Any other text comes back upper-cased, so "yes " with its trailing
    // blank gives "YES ".
    ExpectAll({{"Yes", "X"},
               {"y", "X"},
               {"true", "X"},
               {"T", "X"},
               {"1", "X"},
               {"x", "X"},
               {"nO", ""},
               {"n", ""},
               {"false", ""},
               {"F", ""},
               {"0", ""},
               {"Null", ""},
               {"", ""},
               {"maybe", "MAYBE"},
               {"2", "2"},
               {"yes ", "YES "}},
              CleanIndicator);
}

TEST(NormalisersTest, CleanSsnDropsCharactersFourAndSeven) {
    // Positions four and seven are removed only from eleven-character inputs, whatever they hold.
    // Inputs of other lengths, eight, nine or ten characters here, come back unchanged.
    ExpectAll({{"123-45-6789", "123456789"},
               {"123 45 6789", "123456789"},
               {"123x45y6789", "123456789"},
               {"123456789", "123456789"},
               {"12345678", "12345678"},
               {"1234567890", "1234567890"},
               {"", ""}},
              CleanSsn);
}

TEST(NormalisersTest, CleanTinGivesTheTinTypeByLength) {
    struct TinCase {
        std::string input;
        std::string expected;
        std::string tinType;
    };
    // A ten-character input gives EIN and an eleven-character one SSN, each stripped to nine
    // digits. Other lengths are left as they are with an empty type, and empty input gives N/A.
    const std::vector<TinCase> cases = {{"12-3456789", "123456789", "EIN"},
                                        {"123-45-6789", "123456789", "SSN"},
                                        {"123456789", "123456789", ""},
                                        {"", "", "N/A"},
                                        {"1234", "1234", ""},
                                        {"1234567890AB", "1234567890AB", ""}};
    for (const TinCase& c : cases) {
        std::string value = c.input;
        // Seeded with a non-empty value so each row proves CleanTin overwrites tinType, including
        // with "" when the length gives no type.
        std::string tinType = "stale";
        CleanTin(value, tinType);
        EXPECT_EQ(value, c.expected) << "input: \"" << c.input << "\"";
        EXPECT_EQ(tinType, c.tinType) << "input: \"" << c.input << "\"";
    }
}

TEST(NormalisersTest, CleanYear) {
    // Two-digit years pivot at 50: "49" gives 2049 and "50" gives 1950. "0049" still pivots to
    // 2049, while "0999" just drops its leading zero. Three-, one- and five-digit texts and
    // letters become empty.
    ExpectAll({{"19", "2019"},
               {"49", "2049"},
               {"50", "1950"},
               {"00", "2000"},
               {"2019", "2019"},
               {"0049", "2049"},
               {"0999", "999"},
               {"$7E3", "2019"},
               {"-1", "-1"},
               {"019", ""},
               {"7", ""},
               {"20190", ""},
               {"ab", ""},
               {"", ""}},
              CleanYear);
}

TEST(NormalisersTest, CleanDateDefaultSettings) {
    // Every non-empty result is eight digits, MMDDYYYY. Without separators the digit count picks
    // the split: six digits are MMDDYY, eight are MMDDYYYY, and "11519" or "1312019" take a
    // one-digit month. Impossible dates such as 29 February 2019, month 13 or year 0000 come back
    // empty, and so does the dashed form.
    ExpectAll({{"12/31/19", "12312019"},
               {"1/2/2019", "01022019"},
               {"2/3", "02032019"},
               {"010100", "01012000"},
               {"123119", "12312019"},
               {"1312019", "01312019"},
               {"12312019", "12312019"},
               {"11519", "01152019"},
               {"01/01/0000", ""},
               {"02/29/2019", ""},
               {"02/29/2020", "02292020"},
               {"2019-12-31", ""},
               {"13/01/2019", ""},
               {"", ""}},
              [](std::string& v) { CleanDate(v, kDefaults, kCurrentYear); });
}

// Under day-month-year, "12/31/2019" would need month 31, so it becomes empty.
TEST(NormalisersTest, CleanDateDayMonthYear) {
    // Dates written with "/" follow the regional order; digits-only dates are always
    // month, day, year.
    ExpectAll({{"12/31/2019", ""},
               {"31/12/2019", "12312019"},
               {"3/2", "02032019"},
               {"123119", "12312019"},
               {"010200", "01022000"}},
              [](std::string& v) { CleanDate(v, kDayMonthYear, kCurrentYear); });
}

TEST(NormalisersTest, CleanDateReadsSlashesWhateverTheRegionalSeparator) {
    // kDottedDates makes '.' the regional separator, yet slashed dates are still read day first
    // and the dotted "31.12.2019" is rejected.
    ExpectAll({{"31/12/2019", "12312019"},
               {"123119", "12312019"},
               {"01022000", "01022000"},
               {"31.12.2019", ""}},
              [](std::string& v) { CleanDate(v, kDottedDates, kCurrentYear); });
}

}  // namespace
}  // namespace ql
