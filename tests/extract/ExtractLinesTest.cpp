#include "extract/ExtractLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace ql {
namespace {

std::vector<std::string> LinesOf(std::string bytes) {
    ExtractLines lines;
    lines.Assign(std::move(bytes));
    std::vector<std::string> result;
    LineCursor cursor = lines.Lines();
    std::string_view line;
    while (cursor.Next(line)) result.emplace_back(line);
    return result;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, CutsTheTextIntoLines) {
    const LineCase& c = GetParam();
    EXPECT_EQ(LinesOf(c.bytes), c.lines);
    ExtractLines lines;
    lines.Assign(c.bytes);
    EXPECT_EQ(lines.Count(), c.lines.size());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Extract, LineRules,
    ::testing::Values(
        LineCase{"Empty", "", {}}, LineCase{"CrLf", "A\r\nB\r\n", {"A", "B"}},
        LineCase{"LoneCr", "A\rB\r", {"A", "B"}}, LineCase{"LoneLf", "A\nB\n", {"A", "B"}},
        LineCase{"NoFinalLineEnd", "A\r\nB", {"A", "B"}},
        LineCase{"LfCrIsTwoEnds", "A\n\rB", {"A", "", "B"}},
        LineCase{"LfCrLf", "A\n\r\nB", {"A", "", "B"}}, LineCase{"CrCr", "A\r\rB", {"A", "", "B"}},
        LineCase{"OnlyLineEnd", "\r\n", {""}}, LineCase{"TwoLineEnds", "\n\n", {"", ""}},
        LineCase{"FinalLoneCrBeforeNothing", "A\r", {"A"}},
        LineCase{"MixedEnds", "A\r\nB\rC\nD", {"A", "B", "C", "D"}},
        LineCase{"NulEndsText", "A\r\nB\0C\r\nD"s, {"A", "B"}},
        LineCase{"NulFirst", "\0FORM W-2\r\n"s, {}},
        LineCase{"NulAfterLineEnd", "A\r\n\0\r\n"s, {"A"}},
        LineCase{"BlanksKept", " A \t\r\n\r\n", {" A \t", ""}},
        LineCase{"HighBytes",
                 "\xEF\xBB\xBF"
                 "FORM\r\n",
                 {"\xEF\xBB\xBF"
                  "FORM"}}),
    [](const ::testing::TestParamInfo<LineCase>& test) { return test.param.name; });

// A count that marks every k-th line end finds the lines a plain count does, and marks
// where skipping k, 2k, ... lines ends, for every line that has its line end.
void ExpectMarksWhereSkippingEnds(std::string_view text, std::size_t lines) {
    const std::size_t ended = text.empty() || text.back() == '\r' || text.back() == '\n'
                                  ? lines
                                  : lines - 1;
    for (const std::size_t every : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
        std::vector<std::size_t> marks;
        ASSERT_EQ(CountLines(text, every, marks), lines);
        ASSERT_EQ(marks.size(), ended / every) << every;
        for (std::size_t k = 0; k < marks.size(); ++k) {
            ASSERT_EQ(marks[k], SkipLines(text, (k + 1) * every)) << every << " " << k;
        }
    }
}

// Every text of up to nine bytes made of CR, LF and a letter, and a few longer ones
// that cross the eight-byte steps of the scans: counting and skipping agree with walking.
TEST(ExtractLines, CountingAgreesWithWalking) {
    const char alphabet[] = {'\r', '\n', 'x'};
    std::vector<std::string> texts = {"", std::string(40, 'x') + "\r", std::string(17, '\r'),
                                      "abcdefg\r\nabcdefg\r\nabcdefgh\n\rabcdefgh\rx"};
    for (int length = 1; length <= 9; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i) combinations *= 3;
        for (int n = 0; n < combinations; ++n) {
            std::string text;
            for (int i = 0, rest = n; i < length; ++i, rest /= 3) text += alphabet[rest % 3];
            texts.push_back(text);
        }
    }
    for (const std::string& text : texts) {
        for (std::size_t offset : {std::size_t{0}, std::size_t{3}}) {
            const std::string shifted = std::string(offset, 'y') + text;
            std::size_t walked = 0;
            LineCursor cursor(shifted);
            std::string_view line;
            // Skipping k lines ends where walking k lines does.
            ASSERT_EQ(SkipLines(shifted, 0), 0u);
            while (cursor.Next(line)) {
                ++walked;
                ASSERT_EQ(SkipLines(shifted, walked), cursor.Offset()) << shifted << " " << walked;
            }
            ASSERT_EQ(SkipLines(shifted, walked + 1), shifted.size());
            ASSERT_EQ(CountLines(shifted), walked) << shifted.size();
            ExpectMarksWhereSkippingEnds(shifted, walked);
        }
    }
}

// Texts longer than the groups a marking count looks at at once, their lines ended in
// every way, with marks close together and far apart.
TEST(ExtractLines, MarksOfLongTextsAgreeWithSkipping) {
    const char* const pieces[] = {"\r\n", "\r", "\n", "\n\r", "x", "value", "{END DATA}", ""};
    std::uint32_t state = 12345;
    std::string text;
    while (text.size() < 100000) {
        state = state * 1103515245u + 12345u;
        text += pieces[(state >> 16) % std::size(pieces)];
    }
    for (const std::string& sample : {text, text + "x", text.substr(1, 70001)}) {
        std::size_t walked = 0;
        LineCursor cursor(sample);
        std::string_view line;
        while (cursor.Next(line)) ++walked;
        ExpectMarksWhereSkippingEnds(sample, walked);
    }
}

// A text long enough to be scanned in parts gives the same count, marks and NUL end
// however many parts look at it: a CR at the end of one part and its LF at the start of
// the next, marks in every part, a NUL in the last part and one in the first.
TEST(ExtractLines, TextsScannedInPartsGiveWhatOnePartGives) {
    std::string text;
    std::uint32_t state = 777;
    while (text.size() < kPartedScanBytes + 123457) {
        state = state * 1103515245u + 12345u;
        text += (state >> 16) % 3 == 0 ? "\r" : (state >> 16) % 3 == 1 ? "\n" : "value\r\n";
    }
    for (const std::size_t every : {std::size_t{7}, std::size_t{100000}}) {
        std::vector<std::size_t> alone;
        const std::size_t lines = CountLines(text, every, alone, 1);
        EXPECT_EQ(lines, CountLines(text));
        // Marks in groups of many line ends, some with a CR LF across two groups.
        ASSERT_FALSE(alone.empty());
        for (std::size_t k = 0; k < alone.size(); k += 997) {
            ASSERT_EQ(alone[k], SkipLines(text, (k + 1) * every)) << every << " " << k;
        }
        ASSERT_EQ(alone.back(), SkipLines(text, alone.size() * every));
        for (const unsigned threads : {2u, 3u}) {
            std::vector<std::size_t> parted;
            EXPECT_EQ(CountLines(text, every, parted, threads), lines);
            EXPECT_TRUE(parted == alone) << threads << " threads, every " << every;
        }
    }
    for (const std::size_t nul : {text.size() - 10, std::size_t{10}}) {
        text[nul] = '\0';
        for (const unsigned threads : {1u, 2u, 3u}) {
            ExtractLines lines;
            lines.Assign(FileContent(text), threads);
            EXPECT_EQ(lines.Text().size(), nul) << threads << " threads";
        }
    }
}

// A long text is indexed as it is read: counting a part of it from the index, and looking
// for a "{" past the groups that hold none, give what scanning the part itself gives, for
// parts that begin and end anywhere (a CR LF split across a group's end included), and
// whatever NUL cuts the text short.
TEST(ExtractLines, IndexedTextCountsAndFindsAsAScanDoes) {
    std::string text;
    std::uint32_t state = 4242;
    const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
    const char* const pieces[] = {"\r", "\n", "\r\n", "value\r\n", "12.50\r\n", "{END DATA}\r\n"};
    while (text.size() < kPartedScanBytes + 3 * kIndexGroupBytes + 77) {
        const std::size_t piece = next() % 20000;
        text += pieces[piece == 0 ? 5 : piece % 5];  // a "{" in one group of ten or so
    }
    const std::size_t nuls[] = {text.size(), text.size() - 5, 40 * kIndexGroupBytes,
                                40 * kIndexGroupBytes + 1, 100};
    for (const std::size_t nul : nuls) {
        std::string bytes = text;
        if (nul < bytes.size()) bytes[nul] = '\0';
        ExtractLines lines;
        lines.Assign(FileContent(bytes), 2);
        const std::string_view all = lines.Text();
        ASSERT_EQ(all.size(), nul);
        if (nul < kPartedScanBytes) continue;
        ASSERT_FALSE(lines.Index().ends.empty());
        for (int i = 0; i < 40; ++i) {
            std::size_t from = next() * 97 % all.size();
            std::size_t to = next() * 101 % all.size();
            if (i == 0) from = 0, to = all.size();
            if (i == 1) from = kIndexGroupBytes - 1, to = 30 * kIndexGroupBytes + 1;
            if (i == 2) {
                // A part that ends between the CR and the LF of a group's last byte.
                from = 3;
                to = kIndexGroupBytes;
                while (to + 1 < all.size() && !(all[to - 1] == '\r' && all[to] == '\n')) {
                    to += kIndexGroupBytes;
                }
                ASSERT_LT(to + 1, all.size());
            }
            if (from > to) std::swap(from, to);
            const std::string_view part = all.substr(from, to - from);
            const std::size_t every = i % 2 == 0 ? 1000 : 7;
            std::vector<std::size_t> scanned;
            std::vector<std::size_t> indexed;
            ASSERT_EQ(CountLines(part, every, indexed, lines.Index()),
                      CountLines(part, every, scanned, 1))
                << from << " " << to;
            ASSERT_TRUE(indexed == scanned) << from << " " << to;
            const std::size_t brace = all.substr(0, to).find('{', from);
            ASSERT_EQ(FindBrace(all, from, to, lines.Index()),
                      brace == std::string_view::npos ? to : brace)
                << from << " " << to;
        }
    }
}

TEST(ExtractLines, LongLinesAndEndsAtEveryPosition) {
    for (std::size_t at = 0; at < 20; ++at) {
        std::string text(24, 'v');
        text[at] = '\r';
        ExtractLines lines;
        lines.Assign(text);
        ASSERT_EQ(lines.Line(0), std::string(at, 'v'));
        ASSERT_EQ(lines.Count(), at + 1 == text.size() ? 1u : 2u);
    }
}

TEST(ExtractLines, LineByIndexAndCount) {
    ExtractLines lines;
    lines.Assign("one\r\ntwo\rthree\n");
    EXPECT_EQ(lines.Count(), 3u);
    EXPECT_EQ(lines.Line(0), "one");
    EXPECT_EQ(lines.Line(2), "three");
    EXPECT_FALSE(lines.Line(3).has_value());
}

TEST(ExtractLines, RestrictToKeepsAPartAndSurvivesCopiesAndMoves) {
    ExtractLines lines;
    lines.Assign("head\r\nx\r\ny\r\ntail\r\n");
    const std::string_view text = lines.Text();
    lines.RestrictTo(text.substr(6, 6));  // "x\r\ny\r\n"
    EXPECT_EQ(lines.Count(), 2u);

    ExtractLines copy(lines);
    ExtractLines moved(std::move(lines));
    for (const ExtractLines* each : {&copy, &moved}) {
        EXPECT_EQ(each->Text(), "x\r\ny\r\n");
        EXPECT_EQ(each->Line(1), "y");
    }
    EXPECT_TRUE(lines.Empty());  // NOLINT(bugprone-use-after-move): moved-from is cleared

    ExtractLines small;
    small.Assign("a\nb");
    ExtractLines assigned;
    assigned = std::move(small);  // a short buffer lives inside the string object itself
    EXPECT_EQ(assigned.Line(1), "b");
}

TEST(ExtractLines, ClearEmpties) {
    ExtractLines lines;
    lines.Assign("a\r\n");
    lines.Clear();
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(lines.Count(), 0u);
}

TEST(LineCursor, OffsetPointsAtTheNextLine) {
    LineCursor cursor("ab\r\ncd\ref");
    std::string_view line;
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(cursor.Offset(), 4u);
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(cursor.Offset(), 7u);
    ASSERT_TRUE(cursor.Next(line));
    EXPECT_EQ(line, "ef");
    EXPECT_FALSE(cursor.Next(line));
}

}  // namespace
}  // namespace ql
