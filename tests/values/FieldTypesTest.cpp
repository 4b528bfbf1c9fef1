/*
 * Tests ConvertValue, which cleans and checks a raw value by its one-character field code. It
 * writes the stored text into an out string and returns an outcome: whether the value was
 * accepted, the error phrase, a TIN type, and for amounts, what was read. Other tests cover the
 * per-code table lookups: defaults, descriptions, notice rules, totals, masking, cell formats and
 * listed values. Many tests check that quick paths agree with a full reference pipeline. Those
 * paths are plain amounts, short indicators and long values read where they lie. The reference
 * trims, runs the Clean* helper, rejects a misread comma and parses. Those inputs come from
 * fixed-seed linear congruential generators, so every run sees the same values.
 */
#include "values/FieldTypes.h"

#include "values/Conversions.h"
#include "values/Normalisers.h"
#include "values/PlainAmount.h"
#include "values/StringHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {
namespace {

// The catalogue codes, 24 characters. Range-for over the string_view visits exactly these, with no
// terminator.
constexpr std::string_view kCodes = "$cCw#InNTDdbYyuOohpgEek9";

struct ConversionCase {
    char code;
    const char* value;
    // Compared only when the case is accepted.
    const char* stored;       // expected stored text when accepted
    const char* errorPhrase;  // nullptr when accepted
    // Defaults to empty for codes that set no TIN type.
    const char* tinType = "";
};

// Lets gtest name a failing parameter by code and value instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ConversionCase& c) {
    return out << "code '" << c.code << "' value \"" << c.value << "\"";
}

class ConvertValueTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertValueTest, DefaultSettings) {
    const ConversionCase& c = GetParam();
    // The second field is the current year, used to widen two-digit and missing years.
    const ValueContext context{RegionalSettings{}, 2019};
    // Pre-filled, so an accepted case shows the conversion replaces the text rather than appending
    // to it.
    std::string stored = "left over";
    const ConversionOutcome outcome = ConvertValue(c.code, c.value, context, stored);
    if (c.errorPhrase == nullptr) {
        EXPECT_TRUE(outcome.accepted);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(outcome.tinType, c.tinType);
    } else {
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.errorPhrase, c.errorPhrase);
    }
}

// Phrases are compared exactly, trailing space included.
constexpr const char* kCurrency = "to an invalid currency value ";
constexpr const char* kWhole = "to an invalid whole number value ";
constexpr const char* kFloat = "to an invalid floating point value ";
constexpr const char* kIndicator = "to an invalid indicator value ";
constexpr const char* kSsn = "to an invalid SSN ";
constexpr const char* kTin = "to an invalid TIN ";
constexpr const char* kYear = "to an invalid (required) year ";
constexpr const char* kDate = "to an invalid (required) date ";
constexpr const char* kDeliveryPoint = "to an invalid USPS Delivery Point ";
constexpr const char* kCode = "to an invalid code ";

// '?' is in no row and keeps the value. 'O' upper-cases. 'T' maps "1" to EIN, "2" to SSN and empty
// to N/A, and keeps other text. 'g' takes one digit from 1 to 9. 'u' stores two digits from 00 to
// 99, pads "7" to "07" and reads "$1F" as 31. An empty 'u' is accepted and stays empty.
INSTANTIATE_TEST_SUITE_P(
    TextAndCodes, ConvertValueTest,
    ::testing::Values(
        ConversionCase{'$', "Any Name, Inc.", "Any Name, Inc.", nullptr},
        ConversionCase{'O', "b", "B", nullptr}, ConversionCase{'o', "1a", "1a", nullptr},
        ConversionCase{'h', "zz", "zz", nullptr}, ConversionCase{'p', "13", "13", nullptr},
        ConversionCase{'E', "a", "a", nullptr}, ConversionCase{'e', "R", "R", nullptr},
        ConversionCase{'k', "F", "F", nullptr},
        ConversionCase{'9', "12-3456789", "12-3456789", nullptr},
        ConversionCase{'?', "as is", "as is", nullptr}, ConversionCase{'T', "1", "EIN", nullptr},
        ConversionCase{'T', "2", "SSN", nullptr}, ConversionCase{'T', "", "N/A", nullptr},
        ConversionCase{'T', "3", "3", nullptr}, ConversionCase{'g', "3", "3", nullptr},
        ConversionCase{'g', "03", "", kCode}, ConversionCase{'g', "0", "", kCode},
        ConversionCase{'g', "10", "", kCode}, ConversionCase{'g', "", "", kCode},
        ConversionCase{'u', "7", "07", nullptr}, ConversionCase{'u', "0", "00", nullptr},
        ConversionCase{'u', "$1F", "31", nullptr}, ConversionCase{'u', "", "", nullptr},
        ConversionCase{'u', "100", "", kDeliveryPoint},
        ConversionCase{'u', "-1", "", kDeliveryPoint},
        ConversionCase{'u', "ab", "", kDeliveryPoint}));

// 'c' drops the minus sign but 'C' keeps it. Commas go, and an empty value or a lone "$" becomes
// "0". Stored digits are kept as typed ("1.23456"), but the value must still fit the currency
// range. 'w' reduces "2.0" to 2 and "1e3" to 1000, but rejects fractions and 4294967296. '#' keeps
// exponent text as written.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ConvertValueTest,
    ::testing::Values(
        ConversionCase{'c', "-1,234.50", "1234.50", nullptr},
        ConversionCase{'C', "-1,234.50", "-1234.50", nullptr},
        ConversionCase{'C', "$", "0", nullptr}, ConversionCase{'c', "", "0", nullptr},
        ConversionCase{'C', "1.23456", "1.23456", nullptr},
        ConversionCase{'C', "922337203685477.5807", "922337203685477.5807", nullptr},
        ConversionCase{'C', "922337203685477.5808", "", kCurrency},
        ConversionCase{'c', "(5.00)", "", kCurrency}, ConversionCase{'w', "1,000", "1000", nullptr},
        ConversionCase{'w', "2.0", "2", nullptr}, ConversionCase{'w', "1e3", "1000", nullptr},
        ConversionCase{'w', "-3", "-3", nullptr}, ConversionCase{'w', "$10", "$10", nullptr},
        ConversionCase{'w', "", "0", nullptr}, ConversionCase{'w', "2.5", "", kWhole},
        ConversionCase{'w', "4294967296", "", kWhole},
        ConversionCase{'#', "1,234.5", "1234.5", nullptr},
        ConversionCase{'#', "1e3", "1e3", nullptr}, ConversionCase{'#', "1e4933", "", kFloat},
        ConversionCase{'#', "12%", "", kFloat}));

// 'I' stores "X" for true words and "" for false words, "null" and empty. Anything else, such as
// "2", is rejected. 'n' keeps nine digits after removing dashes or spaces, but rejects the EIN
// dash layout. 'N' accepts both layouts and reports the TIN type from where the dash sits: none
// without dashes, N/A when empty.
INSTANTIATE_TEST_SUITE_P(
    IndicatorsAndIds, ConvertValueTest,
    ::testing::Values(
        ConversionCase{'I', "yes", "X", nullptr}, ConversionCase{'I', "Y", "X", nullptr},
        ConversionCase{'I', "true", "X", nullptr}, ConversionCase{'I', "1", "X", nullptr},
        ConversionCase{'I', "x", "X", nullptr}, ConversionCase{'I', "no", "", nullptr},
        ConversionCase{'I', "0", "", nullptr}, ConversionCase{'I', "f", "", nullptr},
        ConversionCase{'I', "null", "", nullptr}, ConversionCase{'I', "", "", nullptr},
        ConversionCase{'I', "2", "", kIndicator},
        ConversionCase{'n', "123-45-6789", "123456789", nullptr},
        ConversionCase{'n', "123 45 6789", "123456789", nullptr},
        ConversionCase{'n', "", "", nullptr}, ConversionCase{'n', "12345678", "", kSsn},
        ConversionCase{'n', "12345678A", "", kSsn}, ConversionCase{'n', "12-3456789", "", kSsn},
        ConversionCase{'N', "12-3456789", "123456789", nullptr, "EIN"},
        ConversionCase{'N', "123-45-6789", "123456789", nullptr, "SSN"},
        ConversionCase{'N', "123456789", "123456789", nullptr, ""},
        ConversionCase{'N', "", "", nullptr, "N/A"}, ConversionCase{'N', "12345678", "", kTin},
        ConversionCase{'N', "12-345678A", "", kTin}));

// 'Y' needs a two- or four-digit year, so "019" and empty are rejected. 'y' stores "" instead of
// rejecting. Dates are stored as MMDDYYYY, and a seven-digit "1312019" is read with a one-digit
// month. 'd' stores "" for an impossible date without rejecting it. 'b' reads "76" as 1976 in the
// 2019 window.
INSTANTIATE_TEST_SUITE_P(YearsAndDates, ConvertValueTest,
                         ::testing::Values(ConversionCase{'Y', "19", "2019", nullptr},
                                           ConversionCase{'Y', "49", "2049", nullptr},
                                           ConversionCase{'Y', "50", "1950", nullptr},
                                           ConversionCase{'Y', "2019", "2019", nullptr},
                                           ConversionCase{'Y', "019", "", kYear},
                                           ConversionCase{'Y', "", "", kYear},
                                           ConversionCase{'y', "019", "", nullptr},
                                           ConversionCase{'y', "", "", nullptr},
                                           ConversionCase{'D', "123119", "12312019", nullptr},
                                           ConversionCase{'D', "1312019", "01312019", nullptr},
                                           ConversionCase{'D', "2/3/2019", "02032019", nullptr},
                                           ConversionCase{'D', "13/01/2019", "", kDate},
                                           ConversionCase{'D', "", "", kDate},
                                           ConversionCase{'d', "13/01/2019", "", nullptr},
                                           ConversionCase{'b', "7/4/76", "07041976", nullptr}));

TEST(ConvertValueTest, ReadsTheRegionalSettingsAndCurrentYear) {
    // Decimal ",", date separator ".", day-month-year order, current year 2030. The window is
    // therefore 1980..2079.
    const ValueContext context{RegionalSettings{',', '.', DateOrder::DayMonthYear}, 2030};
    std::string stored;
    EXPECT_TRUE(ConvertValue('C', "150", context, stored).accepted);
    EXPECT_EQ(stored, "150");
    EXPECT_FALSE(ConvertValue('C', "1.50", context, stored).accepted);
    // "1.50" has a "." that is no longer the decimal separator, so 'C' and '#' reject it.
    EXPECT_FALSE(ConvertValue('#', "1.5", context, stored).accepted);
    // Accepted with "/" even though the settings' date separator is ".". "79" falls at the top of
    // the 2030 window, giving 2079.
    EXPECT_TRUE(ConvertValue('D', "31/12/79", context, stored).accepted);
    EXPECT_EQ(stored, "12312079");
    // Day-first order and the missing year give February 3, 2030.
    EXPECT_TRUE(ConvertValue('d', "3/2", context, stored).accepted);
    EXPECT_EQ(stored, "02032030");
}

TEST(FieldTypeTableTest, EveryCatalogueCodeHasItsDefault) {
    // Every catalogue code is checked. Codes not named in the switch default to an empty string.
    for (char code : kCodes) {
        std::string_view expected;
        switch (code) {
            case 'C':
            case 'c':
            case '#':
                expected = "0.00";
                break;
            case 'w':
                expected = "0";
                break;
            case 'T':
                expected = "N/A";
                break;
            default:
                expected = "";
        }
        EXPECT_EQ(FieldTypeDefault(code), expected) << "code '" << code << "'";
    }
    // A code outside the catalogue also has an empty default.
    EXPECT_EQ(FieldTypeDefault('x'), "");
}

TEST(FieldTypeTableTest, DescriptionsAreCaseSensitive) {
    for (char code : kCodes) {
        // Exactly e, k and 9 have no description text.
        const bool hasNone = code == 'e' || code == 'k' || code == '9';
        EXPECT_EQ(FieldTypeDescription(code).empty(), hasNone) << "code '" << code << "'";
    }
    EXPECT_EQ(FieldTypeDescription('c'), "CURRENCY - Cannot be negative");
    EXPECT_EQ(FieldTypeDescription('C'), "CURRENCY - Negative amounts reflect losses");
    EXPECT_EQ(FieldTypeDescription('D'),
              "DATE - Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)");
    EXPECT_EQ(FieldTypeDescription('d'),
              "DATE - Not Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)");
    EXPECT_EQ(FieldTypeDescription('I'),
              "INDICATOR: { Y, YES, T, TRUE, 1 }=TRUE, { N, NO, F, FALSE, 0 }=FALSE");
    // NUL and an unknown letter both give an empty description.
    EXPECT_EQ(FieldTypeDescription('\0'), "");
    EXPECT_EQ(FieldTypeDescription('Z'), "");
}

// Under a "," decimal separator a number holding "," is rejected with its code's phrase
// rather than read with its commas removed (a hundred times the amount); under "." the
// commas are still thousands separators.
TEST(ConvertValueTest, DecimalCommaIsRejectedNotRemoved) {
    struct Case {
        char code;
        const char* value;
        char separator;
        const char* stored;  // nullptr: rejected
        std::string_view phrase;
    };
    const Case cases[] = {
        {'c', "1234,50", ',', nullptr, "to an invalid currency value "},
        {'C', "-1,5", ',', nullptr, "to an invalid currency value "},
        {'#', "2,5", ',', nullptr, "to an invalid floating point value "},
        {'w', "1,000", ',', nullptr, "to an invalid whole number value "},
        {'c', ",", ',', nullptr, "to an invalid currency value "},
        {'c', "$1234", ',', "1234", ""},
        {'w', "+15", ',', "15", ""},
        {'c', "1,234.50", '.', "1234.50", ""},
        {'w', "1,000", '.', "1000", ""},
        {'#', "1,234.5", '.', "1234.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.code) + " " + c.value);
        // Only the decimal separator differs from the defaults.
        ValueContext context;
        context.settings.decimalSeparator = c.separator;
        std::string stored;
        const ConversionOutcome outcome = ConvertValue(c.code, c.value, context, stored);
        EXPECT_EQ(outcome.accepted, c.stored != nullptr);
        if (c.stored != nullptr) {
            EXPECT_EQ(stored, c.stored);
        }
        // Accepted rows expect an empty phrase, which is also checked.
        EXPECT_EQ(outcome.errorPhrase, c.phrase);
    }
}

// What a check's report makes of each code, read from the one table of codes.
TEST(FieldTypeFactsTest, EveryCodeHasItsReportFacts) {
    struct Facts {
        char code;
        NoticeRule notice;
        TotalKind total;
        bool masked;
        TinRole tinRole;
    };
    const Facts facts[] = {
        {'c', NoticeRule::UnsignedAmount, TotalKind::Amount, false, TinRole::None},
        {'C', NoticeRule::SignedAmount, TotalKind::Amount, false, TinRole::None},
        {'w', NoticeRule::WholeNumber, TotalKind::WholeNumber, false, TinRole::None},
        {'#', NoticeRule::Float, TotalKind::None, false, TinRole::None},
        {'d', NoticeRule::DateDropped, TotalKind::None, false, TinRole::None},
        {'b', NoticeRule::DateDropped, TotalKind::None, false, TinRole::None},
        {'y', NoticeRule::YearDropped, TotalKind::None, false, TinRole::None},
        {'T', NoticeRule::TinType, TotalKind::None, false, TinRole::TinType},
        {'O', NoticeRule::ListedCode, TotalKind::None, false, TinRole::None},
        {'o', NoticeRule::ListedCode, TotalKind::None, false, TinRole::None},
        {'h', NoticeRule::ListedCode, TotalKind::None, false, TinRole::None},
        {'p', NoticeRule::ListedCode, TotalKind::None, false, TinRole::None},
        {'n', NoticeRule::Tin, TotalKind::None, true, TinRole::Ssn},
        {'N', NoticeRule::Tin, TotalKind::None, true, TinRole::Tin},
    };
    // Appends "Z", a code outside the catalogue, which must get the all-None facts.
    for (const char code : std::string(kCodes) + "Z") {
        SCOPED_TRACE(std::string(1, code));
        // Starts from the all-None facts and takes a table row only when its code matches.
        Facts expected{code, NoticeRule::None, TotalKind::None, false, TinRole::None};
        for (const Facts& f : facts) {
            if (f.code == code) expected = f;
        }
        EXPECT_EQ(NoticeRuleOf(code), expected.notice);
        // A code is watched exactly when it has a notice rule.
        EXPECT_EQ(IsWatchedCode(code), expected.notice != NoticeRule::None);
        EXPECT_EQ(TotalKindOf(code), expected.total);
        EXPECT_EQ(IsMaskedCode(code), expected.masked);
        EXPECT_EQ(TinRoleOf(code), expected.tinRole);
    }
    // 'n' is identification but not a TIN code. 'T' is the TIN-type code, and it is not
    // identification.
    EXPECT_TRUE(IsTinCode('N') && !IsTinCode('n') && IsTinTypeCode('T'));
    EXPECT_TRUE(IsIdentificationCode('n') && IsIdentificationCode('N'));
    EXPECT_FALSE(IsIdentificationCode('T'));
}

// A sheet's column keeps what users type: codes and identification numbers as text (an
// SSN's leading zero stays), dates as dates, amounts with cents; the rest as typed.
TEST(FieldTypeFactsTest, EveryCodeHasTheCellFormatOfItsSheetColumn) {
    const std::pair<std::string_view, CellFormat> groups[] = {
        {"$nNTuOohpg", CellFormat::Text},
        {"Ddb", CellFormat::Date},
        {"cC", CellFormat::TwoDecimals},
    };
    for (const char code : std::string(kCodes) + "Z") {
        SCOPED_TRACE(std::string(1, code));
        // Any code in no group, 'Z' included, falls back to General.
        CellFormat expected = CellFormat::General;
        for (const auto& [codes, format] : groups) {
            // Each code appears in at most one group, so the order of the groups does not matter.
            if (codes.find(code) != std::string_view::npos) expected = format;
        }
        EXPECT_EQ(CellFormatOf(code), expected);
    }
}

TEST(FieldTypeFactsTest, ListedCodesAndKnownTinTypes) {
    struct Case {
        char code;
        const char* stored;
        bool listed;
    };
    const Case cases[] = {
        {'O', "A", true},   {'O', "F", true},   {'O', "G", false},  {'O', "AA", false},
        {'o', "1A", true},  {'o', "1K", true},  {'o', "1L", false}, {'o', "2A", false},
        {'h', "2A", true},  {'h', "2I", true},  {'h', "2J", false}, {'h', "1A", false},
        {'p', "00", true},  {'p', "12", true},  {'p', "13", false}, {'p', "1", false},
        {'p', "1a", false}, {'O', "", true},    {'$', "anything", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsListedValue(c.code, c.stored), c.listed) << c.code << " " << c.stored;
    }
    // Indices follow the order EIN, SSN, N/A. The lookup is case-sensitive, and the empty string
    // is unknown.
    EXPECT_EQ(KnownTinTypeIndex("EIN"), 0);
    EXPECT_EQ(KnownTinTypeIndex("SSN"), 1);
    EXPECT_EQ(KnownTinTypeIndex("N/A"), 2);
    EXPECT_EQ(KnownTinTypeIndex("ein"), -1);
    EXPECT_FALSE(IsKnownTinType(""));
}

// Under any other decimal separator a "," must group thousands: one to three digits, then
// groups of "," and three digits, never after the decimal point. Otherwise the value is
// rejected with its code's phrase instead of losing its commas.
TEST(ConvertValueTest, CommaThatDoesNotGroupThousandsIsRejected) {
    struct Value {
        const char* text;
        const char* stored;  // as read by each of the four codes; nullptr: rejected
    };
    // Each value paired with what 'C' stores under "."; the four codes only have to agree with the
    // comma-free form.
    const Value grouped[] = {
        {"1,234", "1234"},        {"12,345,678.90", "12345678.90"},
        {"$1,234.56", "1234.56"}, {"-1,234.50", "-1234.50"},
        {"1,000", "1000"},        {"999,999", "999999"},
    };
    // Commas that cannot be thousands grouping: a wrong group width, a leading or trailing comma,
    // a doubled comma, or a comma after the point.
    const char* const misread[] = {"52340,18",  "1.234,56", "1,",       ",123",  "1,,234",
                                   "12,34,567", "0.1,234",  "1234,567", "$1,23", ","};
    struct Code {
        char code;
        std::string_view phrase;
    };
    const Code codes[] = {{'c', "to an invalid currency value "},
                          {'C', "to an invalid currency value "},
                          {'#', "to an invalid floating point value "},
                          {'w', "to an invalid whole number value "}};
    // Two non-comma separators, so "," is always the grouping candidate.
    for (const char separator : {'.', '\''}) {
        ValueContext context;
        context.settings.decimalSeparator = separator;
        for (const Code& c : codes) {
            for (const Value& v : grouped) {
                SCOPED_TRACE(std::string(1, c.code) + " " + v.text + " sep " + separator);
                std::string ungrouped = v.text;
                // std::erase (C++20) removes every ',' to build the comma-free reference value.
                std::erase(ungrouped, ',');
                std::string stored;
                const ConversionOutcome withCommas = ConvertValue(c.code, v.text, context, stored);
                std::string storedWithout;
                const ConversionOutcome without =
                    ConvertValue(c.code, ungrouped, context, storedWithout);
                // Grouping commas change nothing: the value reads as it does without them.
                EXPECT_EQ(withCommas.accepted, without.accepted);
                EXPECT_EQ(stored, storedWithout);
                EXPECT_FALSE(HoldsMisreadComma(v.text, separator));
            }
            for (const char* value : misread) {
                SCOPED_TRACE(std::string(1, c.code) + " " + value + " sep " + separator);
                std::string stored;
                const ConversionOutcome outcome = ConvertValue(c.code, value, context, stored);
                EXPECT_FALSE(outcome.accepted);
                EXPECT_EQ(outcome.errorPhrase, c.phrase);
            }
        }
    }
    // The examples as read under ".", for the codes that take them.
    ValueContext context;
    for (const Value& v : grouped) {
        std::string stored;
        const ConversionOutcome outcome = ConvertValue('C', v.text, context, stored);
        EXPECT_TRUE(outcome.accepted) << v.text;
        EXPECT_EQ(stored, v.stored) << v.text;
    }
    std::string stored;
    EXPECT_TRUE(ConvertValue('w', "1,000", context, stored).accepted);
    EXPECT_EQ(stored, "1000");
}

// The comma check leaves every other code alone, and values without a "," are as before.
TEST(ConvertValueTest, CommaCheckOnlyForNumbers) {
    const ValueContext context;
    std::string stored;
    // Text codes keep a "," untouched.
    EXPECT_TRUE(ConvertValue('$', "52340,18", context, stored).accepted);
    EXPECT_EQ(stored, "52340,18");
    EXPECT_TRUE(ConvertValue('c', "52340.18", context, stored).accepted);
    EXPECT_EQ(stored, "52340.18");
    // With no "," present the comma check never fires, even on malformed text.
    EXPECT_FALSE(HoldsMisreadComma("1.234.56", '.'));
}

}  // namespace
}  // namespace ql

// The amount conversion takes shortcuts for plain amounts; they must agree with cleaning
// and reading the value in full, for every settings and any mix of the bytes that matter.
namespace {

// Runs the full reference and demands ConvertValue agree. The reference trims, applies
// CleanCurrency to a copy, rejects a misread comma and then parses. For outcomes flagged
// readPlainly or amountKnown, it also checks that the reported amount matches a re-read of the
// stored text.
void ExpectConvertsAsInFull(char code, const std::string& value, const ql::ValueContext& context) {
    const std::string trimmed = ql::TrimBlanks(value);
    std::string expected = trimmed;
    ql::CleanCurrency(expected, code);
    // A "," that would be misread is rejected, never removed.
    const bool decimalComma = ql::HoldsMisreadComma(trimmed, context.settings.decimalSeparator);
    // An amount counts as accepted only if it has no misread comma and the cleaned copy parses.
    const bool reads = !decimalComma && ql::ParseCurrency(expected, context.settings).has_value();
    std::string stored = "left over";
    const ql::ConversionOutcome outcome = ql::ConvertValue(code, trimmed, context, stored);
    ASSERT_EQ(outcome.accepted, reads) << code << " [" << value << "]";
    if (reads) {
        ASSERT_EQ(stored, expected) << code << " [" << value << "]";
    }
    // An amount marked as read plainly lost no sign and reads as its stored text does.
    if (outcome.readPlainly) {
        std::int64_t amount = 0;
        ASSERT_TRUE(ql::ReadPlainAmount(stored, amount)) << code << " [" << value << "]";
        ASSERT_EQ(outcome.amount, amount) << code << " [" << value << "]";
        // A plain read never covers a 'c' value with a "-", since that sign is dropped during
        // cleaning.
        ASSERT_TRUE(code == 'C' || trimmed.find('-') == std::string::npos) << value;
    }
    // What the rule read of an accepted amount is what reading the stored text gives.
    if (outcome.accepted && outcome.amountKnown) {
        ASSERT_EQ(outcome.amount, ql::ParseCurrency(stored, context.settings).value()) << value;
    }
    // Read where it lies, an amount the rule read plainly reads to the same value, and so
    // does one of code 'c' that lost its "-", which is told apart.
    if (context.settings.decimalSeparator == '.') {
        std::int64_t amount = 0;
        bool signDropped = false;
        const bool readPlainly = ql::ReadPlainAmountOf(code, trimmed, amount, signDropped);
        const bool dropsSign = code == 'c' && trimmed.find('-') != std::string::npos;
        if (outcome.readPlainly) ASSERT_TRUE(readPlainly) << value;
        if (readPlainly) {
            ASSERT_TRUE(outcome.accepted && outcome.amountKnown) << value;
            ASSERT_EQ(amount, outcome.amount) << value;
            ASSERT_EQ(signDropped, dropsSign) << value;
            // For 'c' with a "-", the quick read still succeeds and sets signDropped, but the
            // outcome must not be flagged plain.
            ASSERT_EQ(outcome.readPlainly, !dropsSign) << value;
            // A dropped sign means cleaning removed bytes, so the stored text is shorter than the
            // trimmed input.
            if (signDropped) ASSERT_LT(stored.size(), trimmed.size()) << value;
        }
    }
}

}  // namespace

TEST(ConvertValueTest, AmountShortcutAgreesWithTheFullConversion) {
    // Digits, both separators, the sign and "$" bytes, a blank, and the letters x and e.
    const std::string alphabet = "0123456789.,$+- xe";
    std::uint32_t state = 12345;
    // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes every run generate the same
    // values.
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const char separator : {'.', ','}) {
        ql::ValueContext context;
        context.settings.decimalSeparator = separator;
        for (int i = 0; i < 20000; ++i) {
            std::string value;
            // The top four bits give a length from 0 to 15.
            const int length = static_cast<int>(next() >> 28);  // 0..15
            // Uses bits from 16 up, since the low bits of this generator repeat with short
            // periods.
            for (int k = 0; k < length; ++k) value += alphabet[(next() >> 16) % alphabet.size()];
            // Every seventh value becomes 8 to 23 nines plus ".5". Up to 14 nines fit the currency
            // range, but 15 or more overflow it, so both sides of the limit are hit.
            if (i % 7 == 0) value = std::string(static_cast<std::size_t>(length + 8), '9') + ".5";
            for (const char code : {'c', 'C'}) ExpectConvertsAsInFull(code, value, context);
        }
    }
}

// Digits with or without a point, read where they lie as by the rule: every length up to
// past the fourteen integer digits, the point at every place, and a byte that is no digit
// at every place.
TEST(ConvertValueTest, DigitsAndPointAtEveryPlaceAgreeWithTheFullConversion) {
    const ql::ValueContext context;
    // 17 digits, enough to pass the 15 integer digits that fit in the range.
    const std::string digits = "98765432109876543";
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        const std::string plain = digits.substr(0, length);
        std::vector<std::string> values = {plain, "-" + plain};
        // Puts the point at every position, including first and last.
        for (std::size_t at = 0; at <= length; ++at) {
            values.push_back(plain.substr(0, at) + "." + plain.substr(at));
        }
        for (std::size_t at = 0; at < length; ++at) {
            // Each byte replaces one digit. The set covers the bytes just below and above
            // '0'..'9', separators, signs, an exponent letter, a blank, NUL and high bytes.
            for (const char other : {'/', ':', '.', ',', '-', '$', 'e', ' ', '\0', '\x80', '\xb9', '\xff'}) {
                std::string value = plain;
                value[at] = other;
                values.push_back(value);
                // The same damaged value also gets a point just before the replaced byte.
                if (at > 0) values.push_back(value.substr(0, at) + "." + value.substr(at));
            }
        }
        for (const std::string& value : values) {
            for (const char code : {'c', 'C'}) ExpectConvertsAsInFull(code, value, context);
        }
    }
}

// Short indicators take a shortcut too; it agrees with cleaning the value in full, for the
// words of both lists in any letter case, and for others.
TEST(ConvertValueTest, IndicatorShortcutAgreesWithTheFullConversion) {
    // Words from both lists, near misses such as "nul", "yess" and "on", and other values.
    const char* const words[] = {"",  "y", "yes", "no", "n",    "true", "false", "t",  "f",
                                 "1", "0", "x",   "null", "nul", "yess", "2",    "xx", "on"};
    std::uint32_t state = 7;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 16; };
    for (const char* word : words) {
        for (int variant = 0; variant < 8; ++variant) {
            std::string value = word;
            for (char& ch : value) {
                // Upper-cases each letter with even odds, so eight variants cover mixed letter
                // case.
                if (next() % 2 == 0) ch = ql::UpperCaseAscii(ch);
            }
            std::string expected = value;
            ql::CleanIndicator(expected);
            // Rejection is expected exactly when cleaning yields neither "" nor "X".
            const bool reads = expected.empty() || expected == "X";
            std::string stored = "left over";
            const ql::ConversionOutcome outcome =
                ql::ConvertValue('I', value, ql::ValueContext(), stored);
            ASSERT_EQ(outcome.accepted, reads) << value;
            if (reads) ASSERT_EQ(stored, expected) << value;
        }
    }
}

// The same on amounts built the way people write them: signs and "$" in front, digits
// grouped in thousands (some groups one digit short or long), a fraction, a stray byte.
TEST(ConvertValueTest, AmountShortcutAgreesOnAmountsAsWritten) {
    // Combinations of sign and "$" prefixes, including doubled and misordered ones and a leading
    // blank.
    const std::string fronts[] = {"", "$", "-", "+", "$-", "-$", "--", "$$", "+-", " ", "-+$"};
    // Empty tails repeat so that about a quarter of values end in bare digits.
    const std::string tails[] = {"", "", "", ".", ".5", ".50", ".123", ",", "-", "x", ".5.5", ".,5"};
    std::uint32_t state = 1099;
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 16; };
    for (const char separator : {'.', ',', '\''}) {
        ql::ValueContext context;
        context.settings.decimalSeparator = separator;
        for (int i = 0; i < 20000; ++i) {
            std::string digits;
            // 0 to 18 integer digits, some past the 15 that fit in the currency range.
            const std::size_t count = next() % 19;  // 0..18 integer digits
            for (std::size_t k = 0; k < count; ++k) digits += static_cast<char>('0' + next() % 10);
            if (next() % 2 == 0) {
                // Thousands groups from the right, one now and then a digit off.
                std::string grouped;
                std::size_t run = 0;
                // Walks from the last digit to the first. `k-- > 0` stops after index 0 without
                // unsigned wrap.
                for (std::size_t k = digits.size(); k-- > 0;) {
                    // About one group in twelve gets a width of 2..4 instead of 3, so the grouping
                    // is wrong.
                    const std::size_t width = next() % 12 == 0 ? 2 + next() % 3 : 3;
                    // A comma is inserted only before another digit follows, so the result never
                    // starts with a comma.
                    if (run == width) {
                        grouped.insert(grouped.begin(), ',');
                        run = 0;
                    }
                    grouped.insert(grouped.begin(), digits[k]);
                    ++run;
                }
                digits = grouped;
            }
            const std::string value = fronts[next() % std::size(fronts)] + digits +
                                      tails[next() % std::size(tails)];
            for (const char code : {'c', 'C'}) ExpectConvertsAsInFull(code, value, context);
        }
    }
}

namespace ql {
namespace {

// A value of kLongValueBytes or more is read where it lies; what it converts to is what
// cleaning a copy in full and reading that gives, for the amounts and numbers whose
// cleaning removes bytes, and whatever those bytes are.
TEST(LongValueRules, NumbersConvertAsCleaningACopyDoes) {
    const std::string alphabet = "0123456789.,$+- xe";
    const std::string runs[] = {"0", "9", "5", "x", ",000", " ", "$", "-"};
    std::uint32_t state = 2019;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    const auto piece = [&] {
        std::string text;
        // The top three bits give a piece of 0 to 7 bytes.
        const int length = static_cast<int>(next() >> 29);  // 0..7
        for (int k = 0; k < length; ++k) text += alphabet[(next() >> 16) % alphabet.size()];
        return text;
    };
    for (const char separator : {'.', ','}) {
        ValueContext context;
        context.settings.decimalSeparator = separator;
        for (int i = 0; i < 200; ++i) {
            const std::string& run = runs[(next() >> 16) % std::size(runs)];
            // Every third value gets a "1" and every fifth a ".", so some values are nonzero or
            // fractional.
            std::string value = piece() + (i % 3 == 0 ? "1" : "") + (i % 5 == 0 ? "." : "");
            while (value.size() < kLongValueBytes) value += run;
            value = TrimBlanks(value + piece());
            // Trimming can drop a blank-padded value below the threshold, so those values are
            // skipped.
            if (value.size() < kLongValueBytes) continue;
            for (const char code : {'c', 'C', '#', 'w'}) {
                SCOPED_TRACE(std::string(1, code) + " " + value.substr(0, 12) + "..." +
                             value.substr(value.size() - 12));
                std::string expected = value;
                // A misread comma rejects the value whatever the code.
                bool reads = !HoldsMisreadComma(value, separator);
                if (code == 'c' || code == 'C') {
                    CleanCurrency(expected, code);
                    reads = reads && ParseCurrency(expected, context.settings).has_value();
                } else if (code == '#') {
                    CleanFloat(expected);
                    reads = reads && ParseFloat(expected, context.settings).has_value();
                } else {
                    // 'w' cleans with the settings and then parses with ParseInteger, which takes
                    // no settings.
                    CleanWholeNumber(expected, context.settings);
                    reads = reads && ParseInteger(expected).has_value();
                }
                std::string stored;
                ASSERT_EQ(ConvertValue(code, value, context, stored).accepted, reads);
                // ASSERT_TRUE prints no operands, so a failure does not dump the long strings.
                if (reads) ASSERT_TRUE(stored == expected);
            }
        }
    }
}

struct LongCase {
    char code;
    std::string value;
    // Under a value-keeping code, 'O' compares against the upper-cased value instead.
    const char* stored;  // nullptr: the value itself; ignored when rejected
    bool accepted;
};

// Builds head, then kLongValueBytes copies of fill, then tail, so the result is always at least
// kLongValueBytes long.
std::string LongRun(std::string_view head, char fill, std::string_view tail) {
    std::string value(head);
    value.append(kLongValueBytes, fill);
    return value + std::string(tail);
}

TEST(LongValueRules, EveryCodeConvertsALongValueByItsRule) {
    const ValueContext context{RegionalSettings{}, 2019};
    // Includes blanks and quotes, which the text codes must keep.
    const std::string text = LongRun("Name ", 'a', " \"x\"");
    // Text codes keep the value, and 'O' upper-cases it. The identification, indicator, 'g' and
    // 'Y' codes reject a long run. 'y' accepts it and stores "". Dates and 'u' read past leading
    // zeros, so "0…07" gives "07" but "0…0700" is out of range.
    const LongCase cases[] = {
        {'$', text, nullptr, true},
        {'E', text, nullptr, true},
        {'k', text, nullptr, true},
        {'o', text, nullptr, true},
        {'h', text, nullptr, true},
        {'p', text, nullptr, true},
        {'T', text, nullptr, true},
        {'?', text, nullptr, true},  // a code of no row
        {'O', LongRun("ab", 'c', "d"), nullptr, true},
        {'n', LongRun("", '1', ""), "", false},
        {'N', LongRun("", '1', ""), "", false},
        {'I', LongRun("", 'Y', ""), "", false},
        {'g', LongRun("", '1', ""), "", false},
        {'Y', LongRun("", '1', ""), "", false},
        {'y', LongRun("", '1', ""), "", true},
        {'D', LongRun("", '0', "12252019"), "12252019", true},
        {'d', LongRun("", '0', "12252019"), "12252019", true},
        {'b', LongRun("", '0', "12/25/2019"), "12252019", true},
        {'D', LongRun("", 'x', "13252019"), "", false},
        {'u', LongRun("", '0', "7"), "07", true},
        {'u', LongRun("", '0', "700"), "", false},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.code) + " " + c.value.substr(0, 8));
        std::string stored = "left over";
        const ConversionOutcome outcome = ConvertValue(c.code, c.value, context, stored);
        ASSERT_EQ(outcome.accepted, c.accepted);
        if (!c.accepted) continue;
        // ConvertValue always writes the result into its out string and never reports
        // storedIsValue.
        EXPECT_FALSE(outcome.storedIsValue);
        const std::string expected =
            c.stored != nullptr ? c.stored : c.code == 'O' ? UpperCaseAscii(c.value) : c.value;
        EXPECT_TRUE(stored == expected) << stored.substr(0, 20);
        // Looked up once, a rule that keeps the value as it is does not copy it.
        std::string viaRule = "left over";
        // ConversionRuleOf gives a callable. When that callable reports storedIsValue, it empties
        // the out string, and the result is the value itself.
        const ConversionOutcome ruled = ConversionRuleOf(c.code)(c.value, context, viaRule);
        EXPECT_TRUE(ruled.storedIsValue ? viaRule.empty() && expected == c.value
                                        : viaRule == expected);
    }
}

}  // namespace
}  // namespace ql
