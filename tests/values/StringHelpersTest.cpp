/*
 * Pins down the edge cases of the string helpers: zero or negative counts, texts shorter than the
 * requested span, which bytes count as blanks, and how ParseInteger reads signs, hex prefixes and
 * 32-bit limits. The integer cases run as a value-parameterised suite, one IntegerCase per
 * instantiation, so each failing text is reported on its own.
 */
#include "values/StringHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ql {
namespace {

TEST(StringHelpersTest, RepeatChar) {
    EXPECT_EQ(RepeatChar('0', 3), "000");
    EXPECT_EQ(RepeatChar('x', 0), "");
    // A negative count is treated like zero rather than failing.
    EXPECT_EQ(RepeatChar('x', -2), "");
}

TEST(StringHelpersTest, TakeLeftAndRight) {
    EXPECT_EQ(TakeLeft("AB", 5), "AB");
    EXPECT_EQ(TakeLeft("ABCD", 2), "AB");
    EXPECT_EQ(TakeLeft("ABCD", 0), "");
    EXPECT_EQ(TakeLeft("ABCD", -1), "");
    EXPECT_EQ(TakeRight("ABCD", 2), "CD");
    EXPECT_EQ(TakeRight("AB", 5), "AB");
    EXPECT_EQ(TakeRight("ABCD", 0), "");
}

// TakeMid takes a 1-based start and returns one blank per requested character whenever the full
// span does not fit. So "AB" from 2 for 2 gives two blanks, although "B" exists.
TEST(StringHelpersTest, TakeMidGivesBlanksWhenTheTextIsTooShort) {
    EXPECT_EQ(TakeMid("AB", 2, 2), "  ");
    EXPECT_EQ(TakeMid("ABCD", 2, 2), "BC");
    EXPECT_EQ(TakeMid("ABCD", 3, 2), "CD");
    EXPECT_EQ(TakeMid("ABCD", 4, 2), "  ");
    EXPECT_EQ(TakeMid("ABCD", 9, 1), " ");
    EXPECT_EQ(TakeMid("ABCD", 1, 0), "");
}

// ZeroPad left-fills with '0' up to the width. When the text is longer it keeps the rightmost
// characters, so "123456789" at width 8 loses its leading 1.
TEST(StringHelpersTest, ZeroPadKeepsTheLastCharacters) {
    EXPECT_EQ(ZeroPad(6, "1231"), "001231");
    EXPECT_EQ(ZeroPad(8, "123456789"), "23456789");
    EXPECT_EQ(ZeroPad(2, "7"), "07");
    EXPECT_EQ(ZeroPad(2, ""), "00");
    EXPECT_EQ(ZeroPad(3, "abc"), "abc");
}

TEST(StringHelpersTest, IsAllDigits) {
    // The empty string counts as all digits, so an empty check must be made separately.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits("12 3"));
    EXPECT_FALSE(IsAllDigits("-1"));
    EXPECT_FALSE(IsAllDigits("1a"));
}

// Spaces and control characters such as NUL, tab and 0x1F are trimmed from both ends, while byte
// 160 is kept.
TEST(StringHelpersTest, TrimBlanksRemovesEveryControlCharacterAtTheEnds) {
    EXPECT_EQ(TrimBlanks("\tab c\r"), "ab c");
    EXPECT_EQ(TrimBlanks(std::string("\0 x\n\x1f", 5)), "x");
    EXPECT_EQ(TrimBlanks(" \t\r\n"), "");
    EXPECT_EQ(TrimBlanks("\xA0x\xA0"), "\xA0x\xA0");  // byte 160 is not a blank
    EXPECT_EQ(TrimBlanksView("  a b  "), "a b");
}

// Only a to z change; bytes above 127 and the characters next to the letter ranges stay as they
// are.
TEST(StringHelpersTest, UpperCaseAsciiLeavesOtherBytesAlone) {
    EXPECT_EQ(UpperCaseAscii("\xE9"
                             "1a"),
              "\xE9"
              "1A");
    EXPECT_EQ(UpperCaseAscii("az{`@AZ"), "AZ{`@AZ");
}

TEST(StringHelpersTest, DecimalText) {
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(-42), "-42");
    // The most negative 64-bit value has no positive counterpart, so this row checks it is still
    // printed in full.
    EXPECT_EQ(DecimalText(INT64_MIN), "-9223372036854775808");
}

struct IntegerCase {
    const char* text;
    // An empty expected value means the text must be rejected.
    std::optional<std::int32_t> expected;
};

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, Reads) {
    const IntegerCase& c = GetParam();
    EXPECT_EQ(ParseInteger(c.text), c.expected) << "text: \"" << c.text << "\"";
}

// Leading spaces are skipped, but a leading tab and trailing blanks are not. Hex is marked by
// "0x", "X" or "$" and read as a 32-bit pattern, so "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1.
// Leading zeros do not count toward the eight-digit hex limit. Decimal text must fit int32, with
// at most one sign placed before any prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    ::testing::Values(
        IntegerCase{"12", 12}, IntegerCase{" 12", 12}, IntegerCase{"   -12", -12},
        IntegerCase{"12 ", std::nullopt}, IntegerCase{"\t12", std::nullopt}, IntegerCase{"+7", 7},
        IntegerCase{"--7", std::nullopt}, IntegerCase{"+-7", std::nullopt},
        IntegerCase{"- 7", std::nullopt}, IntegerCase{"007", 7}, IntegerCase{"-0", 0},
        IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31}, IntegerCase{"$1f", 31},
        IntegerCase{"X1F", 31}, IntegerCase{"x1F", 31}, IntegerCase{"-$10", -16},
        IntegerCase{"2147483647", 2147483647}, IntegerCase{"2147483648", std::nullopt},
        IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999", std::nullopt}, IntegerCase{"$80000000", INT32_MIN},
        IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"-$FFFFFFFF", 1},
        IntegerCase{"$0000000FFFFFFFF", -1}, IntegerCase{"$100000000", std::nullopt},
        IntegerCase{"1.0", std::nullopt}, IntegerCase{"1,000", std::nullopt},
        IntegerCase{"", std::nullopt}, IntegerCase{" ", std::nullopt},
        IntegerCase{"-", std::nullopt}, IntegerCase{"$", std::nullopt},
        IntegerCase{"0x", std::nullopt}, IntegerCase{"x", std::nullopt},
        IntegerCase{"$G", std::nullopt}, IntegerCase{"0x1 ", std::nullopt},
        IntegerCase{"1e3", std::nullopt}, IntegerCase{"$-1", std::nullopt}));

}  // namespace
}  // namespace ql
