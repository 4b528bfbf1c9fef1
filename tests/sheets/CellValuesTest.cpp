/*
 * Checks the cell-value conversions. NumberText writes doubles as plain decimals, and ParseNumber
 * reads text back, rejecting non-finite, overflowing or trailing input. DateText and DateSerial
 * convert between serial numbers (1900 or 1904 system) and MMDDYYYY text, and IsoDateText reads
 * ISO dates. IsDateFormat decides from a built-in format id or a custom format code whether a
 * number shows a date. The round-trip tests tie NumberText to ParseNumber and DateSerial to
 * DateText.
 */
#include <gtest/gtest.h>

#include "sheets/CellValues.h"

namespace ql {
namespace {

TEST(NumberTextTest, WholeNumbersAsDigitsOthersAsShortestPlainDecimal) {
    // -0.0 prints without a sign, and 1e21 and 1.25e22 come out as full digit strings, so no
    // exponent ever appears. 0.1 + 0.2 keeps all 17 digits needed to read back the same double.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {1e-05, "0.00001"},
        {-1e-05, "-0.00001"},
        {1.5e-10, "0.00000000015"},
        {123456789012.0, "123456789012"},
        {1e21, "1000000000000000000000"},
        {1.25e22, "12500000000000000000000"},
        {-42.0, "-42"},
        {-0.5, "-0.5"},
        {1234.5678, "1234.5678"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.0, "100"},
        {1e15 + 0.5, "1000000000000000.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.text;
}

TEST(NumberTextTest, ReadsBackAsTheSameNumber) {
    // 9007199254740993.0 rounds to 2^53 as a literal, and 5e-324 is the smallest subnormal; both
    // must survive the text round trip exactly.
    for (const double value : {0.1, 2.0 / 3.0, 1e-300, 123.456e10, 9007199254740993.0, 5e-324})
        EXPECT_EQ(ParseNumber(NumberText(value)), value) << NumberText(value);
}

TEST(ParseNumberTest, CellValuesAsWorkbooksWriteThem) {
    EXPECT_EQ(ParseNumber("1.5E-3"), 0.0015);
    EXPECT_EQ(ParseNumber(" 12 "), 12.0);
    EXPECT_EQ(ParseNumber("+7"), 7.0);
    // Empty text, trailing letters, inf, nan and an overflowing 1e999 all give nullopt, while
    // surrounding blanks and a leading plus are accepted.
    EXPECT_EQ(ParseNumber(""), std::nullopt);
    EXPECT_EQ(ParseNumber("12abc"), std::nullopt);
    EXPECT_EQ(ParseNumber("inf"), std::nullopt);
    EXPECT_EQ(ParseNumber("nan"), std::nullopt);
    EXPECT_EQ(ParseNumber("1e999"), std::nullopt);
}

// In the 1900 system, serial 60 is 02/29/1900, so 61 is 03/01. Fractions are dropped: 43496.75 is
// the same day as 43496. Serial 0 is out of range there but is 01/01/1904 in the 1904 system. The
// systems differ by 1462: 43496 - 42034 = 1462, and 2958465 - 2957003 = 1462, both giving the same
// dates.
TEST(DateTextTest, SerialNumbersOfBothSystems) {
    const struct {
        double serial;
        bool date1904;
        const char* text;  // nullptr: out of range
    } cases[] = {
        {1, false, "01011900"},       {59, false, "02281900"},   {60, false, "02291900"},
        {61, false, "03011900"},      {43496, false, "01312019"}, {43496.75, false, "01312019"},
        {2958465, false, "12319999"}, {2958466, false, nullptr}, {0, false, nullptr},
        {-1, false, nullptr},         {0.5, false, nullptr},
        {0, true, "01011904"},        {42034, true, "01312019"},  {2957003, true, "12319999"},
        {2957004, true, nullptr},     {-0.5, true, nullptr},
    };
    for (const auto& c : cases) {
        const auto text = DateText(c.serial, c.date1904);
        if (c.text) EXPECT_EQ(text, std::optional<std::string>(c.text)) << c.serial;
        else EXPECT_EQ(text, std::nullopt) << c.serial;
    }
}

TEST(DateTextTest, DateSerialIsItsInverse) {
    for (const char* date : {"01011900", "02281900", "03011900", "01312019", "12319999", "02292000"}) {
        const auto serial = DateSerial(date, false);
        ASSERT_TRUE(serial) << date;
        EXPECT_EQ(DateText(*serial, false), date);
    }
    // 02/30/1900, month 13 and a seven-character text are all refused rather than rolled over.
    EXPECT_EQ(DateSerial("02301900", false), std::nullopt);
    EXPECT_EQ(DateSerial("13012019", false), std::nullopt);
    EXPECT_EQ(DateSerial("0131201", false), std::nullopt);
    EXPECT_EQ(IsoDateText("2019-01-31T00:00:00"), "01312019");
    EXPECT_EQ(IsoDateText("2019-02-30"), std::nullopt);
}

// Built-in ids 14, 22, 45 and 47 are dates, while 0, 2, 49 and 23 are not. For custom id 164, only
// the code counts. Quoted text, an escaped \d, elapsed [h] or [mm], and time-only h:mm do not make
// a date; a lone yyyy or mmm does.
TEST(IsDateFormatTest, BuiltInAndCustomFormats) {
    const struct {
        int id;
        const char* code;
        bool date;
    } cases[] = {
        {14, "", true},
        {22, "", true},
        {45, "", true},
        {47, "", true},
        {0, "", false},
        {2, "", false},
        {49, "", false},
        {23, "", false},
        {164, "mm/dd/yyyy", true},
        {164, "d-mmm-yy", true},
        {164, "[$-409]mmmm d, yyyy;@", true},
        {164, "yyyy", true},
        {164, "mmm", true},
        {164, "[Red]0.00", false},
        {164, "\"day\" 0", false},
        {164, "0.00\\d", false},
        {164, "[h]:mm:ss", false},
        {164, "[mm]:ss", false},
        {164, "h:mm", false},
        {164, "0.00E+00", false},
        {164, "#,##0.00 \"USD\"", false},
        {164, "General", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDateFormat(c.id, c.code), c.date) << c.id << " " << c.code;
}

}  // namespace
}  // namespace ql
