/*
 * Tests the byte-display helpers. DisplayUtf8 keeps valid UTF-8 as it is and shows every other
 * byte as its Windows-1252 character, written in UTF-8. ShortText and Shorten keep a 200-byte head
 * without cutting a character and count the rest. TerminalText writes control bytes as \xNN but
 * keeps tab, LF and CR LF. ValueErrorDescription quotes only the head of a long value.
 */
#include "extract/DisplayBytes.h"

#include <gtest/gtest.h>

#include "extract/VerificationRun.h"

namespace ql {
namespace {

// name labels a failing case, bytes is the input, shown is the expected output.
struct BytesCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

TEST(DisplayUtf8Test, KeepsUtf8AndReadsEveryOtherByteAsWindows1252) {
    const BytesCase cases[] = {
        {"ascii", "Box 1 <b>", "Box 1 <b>"},
        {"utf8", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"windows1252", "\xE9t\xE9 \x80 \x96", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93"},
        {"cutSequence", "a\xC3", "a\xC3\x83"},
        {"overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"unassigned", "\x81", "\xC2\x81"},
    };
    // The cutSequence case shows that a lead byte with nothing after it is read as a Windows-1252
    // character (0xC3 becomes "Ã"), not dropped. Each byte of the overlong pair is shown on its
    // own in the same way.
    for (const BytesCase& c : cases) EXPECT_EQ(DisplayUtf8(c.bytes), c.shown) << c.name;
}

TEST(ShortenTest, KeepsTheHeadAndCountsTheRestWithoutSplittingACharacter) {
    EXPECT_EQ(ShortText(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(ShortText(std::string(201, 'x')),
              std::string(200, 'x') + "\xE2\x80\xA6 (1 more bytes)");
    // An "é" across the cut is left out whole; a Windows-1252 byte is one character.
    const std::string utf8 = std::string(199, 'x') + "\xC3\xA9" + "yz";
    // The two bytes of "é" sit at bytes 199 and 200, across the 200-byte cut. The head stops at
    // 199 bytes, and omitted counts "é" plus "yz", which is 4 bytes.
    EXPECT_EQ(Shorten(utf8).head, std::string(199, 'x'));
    EXPECT_EQ(Shorten(utf8).omitted, 4u);
    const std::string single = std::string(199, 'x') + "\xE9\xE9yz";
    // "\xE9\xE9" is not valid UTF-8, so each byte counts as one character and the head fills all
    // 200 bytes.
    EXPECT_EQ(Shorten(single).head.size(), 200u);
    EXPECT_EQ(OmittedNote(0), "");
}

TEST(TerminalTextTest, ShowsControlBytesButTabsAndLineEnds) {
    const BytesCase cases[] = {
        {"plain", "a\tb\n", "a\tb\n"},
        {"crlf", "a,b\r\nc\r\n", "a,b\r\nc\r\n"},
        {"escape", "x\x1B[31mred\x1B]0;title\x07", "x\\x1B[31mred\\x1B]0;title\\x07"},
        {"loneCr", "abc\rxyz", "abc\\x0Dxyz"},
        {"delAndNul",
         std::string("a\x7F"
                     "b\0c",
                     5),
         "a\\x7Fb\\x00c"},
        {"highBytesStay", "\xC3\xA9\x9B", "\xC3\xA9\x9B"},
    };
    // A CR is kept only as part of CR LF; a lone CR, ESC, BEL, DEL and NUL become \xNN. Bytes of
    // 0x80 and above pass through unchanged.
    for (const BytesCase& c : cases) EXPECT_EQ(TerminalText(c.bytes), c.shown) << c.name;
}

TEST(ValueErrorDescriptionTest, QuotesAtMostTheHeadOfAHugeValue) {
    const std::string line(3'000'000, '7');
    ValueError error;
    error.caption = "Wages";
    error.phrase = "to an invalid currency value ";
    error.line = line;
    // 3,000,000 bytes keep a 200-byte head, and the note counts the other 2,999,800.
    EXPECT_EQ(ValueErrorDescription(error),
              "Destination field \"Wages\" maps to an invalid currency value \"" +
                  std::string(200, '7') + "\xE2\x80\xA6 (2999800 more bytes)\"");
    error.line = "12.3.4";
    EXPECT_EQ(ValueErrorDescription(error),
              "Destination field \"Wages\" maps to an invalid currency value \"12.3.4\"");
}

}  // namespace
}  // namespace ql
