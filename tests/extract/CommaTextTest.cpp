#include "extract/CommaText.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
}  // namespace ql
