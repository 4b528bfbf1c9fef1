/*
 * Checks BuildTemplate, which lays out an extract template as a FORM line, a KEY line, {BEGIN
 * DATA}, the captions of the checked items in catalogue order, {END DATA} and then a fixed block
 * of instruction lines with the form name and executable filled in. It also checks JoinLinesCrLf
 * and DesktopExecutableName. The KEY line is a three-digit item count followed by one character
 * per item, '1' for checked and '0' otherwise. So a template is four fixed lines, one line per
 * checked caption and the instruction lines.
 */
#include "extract/Template.h"

#include <gtest/gtest.h>

#include <set>

#include "Example1098E.h"
#include "catalogue/uSchema.h"

namespace ql {
namespace {

using ql::testing::kKey1098E;

// Builds one item per catalogue entry of the form at formIndex. It drops the first character of
// each entry and keeps the rest as the caption, and checks the items whose zero-based positions
// are in checked; positions past the last entry are never matched.
std::vector<TemplateItem> ItemsOf(int formIndex, const std::set<int>& checked) {
    std::vector<TemplateItem> items;
    const std::vector<std::string> entries = FormFields(formIndex);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        items.push_back({entries[i].substr(1), checked.count(static_cast<int>(i)) != 0});
    }
    return items;
}

// The 33 lines that follow {END DATA} when the form is 1098-E and the executable is QL2019DM.exe.
// The form name is filled into the fifth of them and the executable into the twenty-eighth.
const std::vector<std::string> kInstructionLines = {
    "",
    "INSTRUCTIONS FOR CREATING YOUR DATA EXTRACT",
    "===========================================",
    "1. Create a \"new\" text file.",
    "   Name this file as you like (1098-E_EXTRACT.txt is suggested).",
    "",
    "2. Include the FORM, KEY and {BEGIN DATA} segments.",
    "   These segments must be the first 3 lines of your text file.",
    "   These segments must be included exactly as shown above.",
    "",
    "3. Write recipient records to your file.",
    "   The first recipient must begin immediately after the {BEGIN DATA} segment.",
    "   Field values must be written under one another as shown above.",
    "   Supply only the value of the field; not the field name.",
    "   Do not omit any field values; field values may be left blank.",
    "   Recipient records must follow one another in this manner.",
    "   Do not skip a line between recipient records.",
    "",
    "4. Follow the last recipient record with the {END DATA} segment as shown above.",
    "   Do not skip a line before the {END DATA} segment",
    "",
    "5  Close the text file.",
    "   This is your data extract.",
    "",
    "6. In order to merge your data extract with Quillory, make the following",
    "   call from your application",
    "",
    "   QL2019DM.exe \"File specification\"",
    "",
    "   where",
    "",
    "   File specification = the fully qualified file name of your data extract.",
    "   This is easily implemented using Windows ShellExecute() function.",
};

TEST(Template, WorkedExampleOf1098E) {
    // Checking positions 0, 11 and 14 of form index 10 puts exactly those three captions between
    // the markers, in catalogue order.
    const auto lines = BuildTemplate("1098-E", ItemsOf(10, {0, 11, 14}), "QL2019DM.exe");
    std::vector<std::string> expected = {"FORM 1098-E",  kKey1098E,
                                         "{BEGIN DATA}", "Name line 1",
                                         "Taxpayer id",  "Box 1 - Student loan interest received",
                                         "{END DATA}"};
    expected.insert(expected.end(), kInstructionLines.begin(), kInstructionLines.end());
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[11], "   Name this file as you like (1098-E_EXTRACT.txt is suggested).");
    EXPECT_EQ(lines[34], "   QL2019DM.exe \"File specification\"");
}

TEST(Template, OneCheckedFieldGives38Lines) {
    const auto lines = BuildTemplate("W-2", ItemsOf(33, {18}), "QL2019DM");
    // One checked caption gives 4 + 1 fixed lines plus 33 instruction lines, which is 38.
    ASSERT_EQ(lines.size(), 38u);
    // Sixty-three items with only position 18 checked: the count 063, then 18 zeros, a one and 44
    // zeros.
    EXPECT_EQ(lines[1], "KEY 063" + std::string(18, '0') + "1" + std::string(44, '0'));
    EXPECT_EQ(lines[3], "Social security number");
    EXPECT_EQ(lines[4], "{END DATA}");
    EXPECT_EQ(lines[9], "   Name this file as you like (W-2_EXTRACT.txt is suggested).");
    EXPECT_EQ(lines[32], "   QL2019DM \"File specification\"");
    EXPECT_EQ(lines.back(), "   This is easily implemented using Windows ShellExecute() function.");
}

TEST(Template, EveryFieldCheckedListsEveryCaption) {
    std::set<int> all;
    for (int i = 0; i < 98; ++i) all.insert(i);
    const auto items = ItemsOf(34, all);
    const auto lines = BuildTemplate("W-2C", items, "QL2019DM");
    // Four fixed lines, 98 captions and 33 instruction lines, which is 135. With every item
    // checked, the key is the count 098 and 98 ones.
    ASSERT_EQ(lines.size(), 37u + 98u);
    EXPECT_EQ(lines[1], "KEY 098" + std::string(98, '1'));
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(lines[3 + i], items[i].caption);
    EXPECT_EQ(lines[3 + 98], "{END DATA}");
}

TEST(Template, FieldCountIsZeroFilledToThreeDigits) {
    const std::vector<TemplateItem> items = {{"A", true}, {"B", false}, {"C", true}};
    const auto lines = BuildTemplate("X", items, "P");
    // The count 3 is zero-padded to 003 and the bits 101 mark A and C, so B's caption is left out
    // of the data block.
    EXPECT_EQ(lines[1], "KEY 003101");
    EXPECT_EQ(lines[3], "A");
    EXPECT_EQ(lines[4], "C");
}

TEST(Template, CaptionsWithPunctuationStayUnchanged) {
    const std::vector<TemplateItem> items = {{"Foreign city, province, postal code", true},
                                             {"Box 12a - RMD date (optional)", true}};
    const auto lines = BuildTemplate("1099-R", items, "P");
    EXPECT_EQ(lines[3], "Foreign city, province, postal code");
    EXPECT_EQ(lines[4], "Box 12a - RMD date (optional)");
}

TEST(Template, JoinLinesCrLfEndsEveryLine) {
    // The last line gets CR LF too, and an empty line keeps its own ending; an empty list joins to
    // an empty string.
    EXPECT_EQ(JoinLinesCrLf({"FORM W-2", "", "x"}), "FORM W-2\r\n\r\nx\r\n");
    EXPECT_EQ(JoinLinesCrLf({}), "");
}

// The .exe suffix appears only in a Windows build.
TEST(Template, ExecutableNameOfThisSystem) {
#ifdef _WIN32
    EXPECT_EQ(DesktopExecutableName(), "QL2019DM.exe");
#else
    EXPECT_EQ(DesktopExecutableName(), "QL2019DM");
#endif
}

}  // namespace
}  // namespace ql
