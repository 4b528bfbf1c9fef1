#include "extract/CommaText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {
namespace {

struct CommaCase {
    std::vector<std::string> values;
    std::string line;
};

class CommaText : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaText, JoinsAndQuotes) {
    EXPECT_EQ(JoinCommaText(GetParam().values), GetParam().line);
    std::string appended = "prefix;";
    AppendCommaText(appended, GetParam().values);
    EXPECT_EQ(appended, "prefix;" + GetParam().line);
}

// A layout writes what joining the whole record writes, whichever fields are dynamic,
// for records whose other fields hold the defaults.
TEST(CommaLayout, WritesWhatJoiningWrites) {
    const std::vector<std::string_view> defaults = {"", "0.00", "N/A", "", "0", ""};
    const std::vector<std::string> values = {"", "x", "a,b", "\"q\"", " 5", "12.50"};
    std::uint32_t state = 7;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int mask = 0; mask < 64; ++mask) {
        std::vector<bool> dynamic(defaults.size());
        for (std::size_t i = 0; i < dynamic.size(); ++i) dynamic[i] = (mask >> i) & 1;
        const CommaLayout layout(defaults, dynamic);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::string> record(defaults.begin(), defaults.end());
            for (std::size_t i = 0; i < record.size(); ++i) {
                if (dynamic[i]) record[i] = values[(next() >> 16) % values.size()];
            }
            CommaLines lines;
            lines.Append(layout, record);
            ASSERT_EQ(lines.View(), JoinCommaText(record) + "\r\n") << mask;
        }
    }
    // A record of one field is written as joining writes it, "" for an empty value.
    CommaLines lines;
    lines.Append(CommaLayout({""}, {true}), {""});
    EXPECT_EQ(lines.View(), "\"\"\r\n");
}

// Lines appended to a buffer used before, longer and shorter than what it held: each
// line as JoinCommaText gives it, nothing left over from before.
TEST(CommaLines, AppendsLinesToAReusedBuffer) {
    CommaLines lines;
    lines.Append({std::string(100, 'x'), "a b"});
    lines.Clear();
    lines.Append({"1", "2"});
    lines.AppendBytes("raw\r\n");
    lines.Append({"q\"", ""});
    EXPECT_EQ(lines.View(), "1,2\r\nraw\r\n\"q\"\"\",\r\n");
    EXPECT_EQ(lines.Size(), lines.View().size());
    lines.Release();
    EXPECT_TRUE(lines.View().empty());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Extract, CommaText,
    ::testing::Values(CommaCase{{"12 Main St", "0.00", "", "X"}, "\"12 Main St\",0.00,,X"},
                      CommaCase{{"Suite 4, Floor 2"}, "\"Suite 4, Floor 2\""},
                      CommaCase{{"5\" Pipe"}, "\"5\"\" Pipe\""}, CommaCase{{"SHOP'S"}, "SHOP'S"},
                      CommaCase{{" 5"}, "\" 5\""}, CommaCase{{"a\tb"}, "\"a\tb\""},
                      CommaCase{{"\x01"}, "\"\x01\""}, CommaCase{{"a\r\nb"}, "\"a\r\nb\""},
                      CommaCase{{"\"\""}, "\"\"\"\"\"\""},
                      CommaCase{{"Jos\xE9", "Z\xC3\x8B", "\x7F"}, "Jos\xE9,Z\xC3\x8B,\x7F"},
                      CommaCase{{""}, "\"\""}, CommaCase{{"", ""}, ","}, CommaCase{{}, ""},
                      CommaCase{{"a", "b", "c"}, "a,b,c"}, CommaCase{{"a", ""}, "a,"}));

// A line written in pieces is the line written whole, for short values and for values
// longer than a piece, with and without quotes; no piece is larger than about a megabyte
// unless it is a value's own bytes passed through as they lie.
TEST(CommaLineInPieces, WritesWhatJoiningWrites) {
    const std::string plain(3u << 20, 'a');
    std::string quoted(3u << 20, 'b');
    for (std::size_t i = 0; i < quoted.size(); i += 1000) quoted[i] = '"';
    std::string tabbed(2u << 20, 'c');
    tabbed[1500001] = '\t';
    const std::vector<std::vector<std::string>> records = {
        {""},          {"", ""}, {}, {"a", "b,c", "\"d\""}, {plain},
        {"x", quoted}, {quoted, "", plain, "y z"}, {tabbed, plain + ","},
    };
    for (const std::vector<std::string>& record : records) {
        const std::vector<std::string_view> views(record.begin(), record.end());
        std::string line;
        std::size_t largest = 0;
        WriteCommaLineInPieces(views, [&](std::string_view piece) {
            line += piece;
            const bool fromValue = std::any_of(record.begin(), record.end(), [&](const auto& value) {
                return piece.data() >= value.data() && piece.data() < value.data() + value.size();
            });
            if (!fromValue) largest = std::max(largest, piece.size());
        });
        EXPECT_TRUE(line == JoinCommaText(record) + "\r\n") << line.substr(0, 40);
        EXPECT_LE(largest, (1u << 20) + 2);
    }
}

}  // namespace
}  // namespace ql
