/*
 * Checks what a verification run tells the user about problems in an extract. That covers grouping
 * problems into counted groups, advice sentences per type code, the out-of-step diagnosis for rule
 * D5, parsing control totals, and writing the text, HTML and JSON reports. The fixture wires the
 * in-memory file system, store and feedback into a VerificationRun. Check writes the extract into
 * the fake files and runs CheckExtract on it, so each test starts from text and reads back an
 * ExtractReport. Helpers such as GroupProblems, GroupKey and ReportRowAt are then applied to that
 * report.
 */
#include "extract/ProblemAdvice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

#include <algorithm>
#include <string>
#include <vector>

#include "Example1098E.h"
#include "Fakes.h"
#include "extract/CheckExtract.h"
#include "extract/ProblemGroups.h"
#include "extract/VerificationRun.h"

namespace ql {
namespace {

using ql::testing::kKey1098E;

// Used only as a key into the in-memory file map; nothing on disk is read.
const std::string kExtractFile = "/data/in/EXTRACT.txt";

// 1098-E with its name line, taxpayer id and box 1 selected: three lines a record, the
// first data line is line 4.
std::string Extract1098E(const std::vector<std::string>& values) {
    std::string text = "FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n";
    for (const std::string& value : values) text += value + "\r\n";
    return text + "{END DATA}\r\n";
}

class ProblemAdviceTest : public ::testing::Test {
protected:
    ExtractReport Check(const std::string& content) {
        files.files[kExtractFile] = content;
        // Each call overwrites the same path, and CheckExtract gets a default ValueContext.
        return CheckExtract(run, kExtractFile, ValueContext{}, feedback);
    }
    testing::MemoryFileSystem files;
    testing::MemoryStore store;
    testing::RecordingFeedback feedback;
    // Members are built in declaration order, so files and store already exist when run is
    // constructed from them.
    VerificationRun run{files, store};
};

// Problems gather by field and reason, errors first, each group from its first line on.
TEST_F(ProblemAdviceTest, GroupsByFieldAndReasonWithCountAndFirstLine) {
    const ExtractReport report = Check(Extract1098E({
        "ANN", "123-45-6789", "12.3.4",   // line 6: amount
        "BEN", "12-345678", "10.00",      // line 8: TIN
        "CID", "234-56-7890", "abc",      // line 12: amount
        "DAN", "123-45-6789", "x5",       // line 15: amount; the TIN repeats record 1's
    }));
    ASSERT_EQ(report.errorCount, 4u);
    const std::vector<ProblemGroup> groups = GroupProblems(report);
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups[0].severity, ReportSeverity::Error);
    // Field 14 is box 1 (type 'c') and field 11 the taxpayer id (type 'N'), as in
    // FieldListModelTest.
    EXPECT_EQ(groups[0].index, 14u);
    EXPECT_EQ(groups[0].reason, "invalid currency value");
    EXPECT_EQ(groups[0].count, 3u);
    EXPECT_EQ(groups[0].firstLine, 6u);
    // A group line reads caption, reason, count and first line, joined by " - " with ", first at
    // line".
    EXPECT_EQ(GroupText(groups[0]), groups[0].caption + " - invalid currency value - 3, first at line 6");
    EXPECT_EQ(groups[1].index, 11u);
    EXPECT_EQ(groups[1].reason, "invalid TIN");
    EXPECT_EQ(groups[1].count, 1u);
    EXPECT_EQ(groups[1].firstLine, 8u);
    EXPECT_EQ(groups[2].severity, ReportSeverity::Notice);
    // A notice group carries a short key as its reason rather than a sentence.
    EXPECT_EQ(groups[2].reason, "duplicate-tin");
    // Every row of a group carries its key, and the group's first row is its first line.
    std::size_t rowsOfFirst = 0;
    for (std::size_t at = 0; at < ReportRowCount(report); ++at) {
        if (GroupKeyOf(ReportRowAt(report, at)) == GroupKey(groups[0])) ++rowsOfFirst;
    }
    EXPECT_EQ(rowsOfFirst, 3u);
    EXPECT_EQ(ReportRowAt(report, groups[0].firstRow).entry->line, 6u);
}

TEST(GroupedNumbersTest, GroupTheWholePartInThrees) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},           {"999", "999"},
        {"1000", "1,000"},    {"440000", "440,000"},
        {"1234567.5000", "1,234,567.5000"}, {"-1234.50", "-1,234.50"},
        {"-123", "-123"},     {"12345678901234567890", "12,345,678,901,234,567,890"},
    };
    // Only the digits before the decimal point are grouped, the sign stays in front, and the
    // fraction is left as typed. A 20-digit value is grouped in full.
    for (const auto& [text, grouped] : cases) EXPECT_EQ(GroupedAmount(text), grouped) << text;
    EXPECT_EQ(GroupedCount(1234567), "1,234,567");
}

// A sentence from the type's rule and what the value shows, never an SSN's digits.
TEST(WhatToDoTest, SaysWhatTheTypeWantsAndWhatTheValueIs) {
    struct Case {
        char code;
        const char* value;
        const char* sentence;
    };
    // The sentence is the type's rule, a semicolon, then what is wrong with the value. SSN values
    // are described by digit count or character kind and never echoed, while date and indicator
    // values are quoted back.
    const Case cases[] = {
        {'n', "12345678", "An SSN must be 9 digits or XXX-XX-XXXX; this value has 8 digits."},
        {'n', "123-45-678x", "An SSN must be 9 digits or XXX-XX-XXXX; this value holds characters "
                             "other than digits and dashes."},
        {'N', "", "A TIN must be 9 digits, XX-XXXXXXX or XXX-XX-XXXX; this value is empty."},
        {'c', "12.3.4", "An amount here must be a number not below zero, such as 1234.56; this "
                        "value has more than one decimal point."},
        {'c', "1e3", "An amount here must be a number not below zero, such as 1234.56; this value "
                     "holds letters."},
        {'w', "-5", "A whole number here must be digits only, with no decimals and no sign; this "
                    "value is negative."},
        {'w', "2.5", "A whole number here must be digits only, with no decimals and no sign; this "
                     "value has decimals."},
        {'D', "31/31/2019", "A date is required here, as MM/DD/YY, MM/DD/YYYY, MMDDYY or "
                            "MMDDYYYY; this value is \"31/31/2019\"."},
        {'I', "maybe", "An indicator must be Y, YES, T, TRUE or 1, or N, NO, F, FALSE or 0; this "
                       "value is \"maybe\"."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WhatToDoForError(c.code, c.value, "x"), c.sentence) << c.code << " " << c.value;
    }
    // A sheet's cell that an extract cannot carry: what to change in the cell, whatever its field.
    EXPECT_EQ(WhatToDoForError('n', "1\n2", "line break in a cell"),
              "The cell holds a line break: put its text on one line.");
    // Notice advice depends on the notice kind and type code; these checks look only for a phrase
    // within it.
    EXPECT_NE(WhatToDoForNotice(NoticeKind::ZerosRestored, 'n').find("format the column as text"),
              std::string::npos);
    EXPECT_NE(WhatToDoForNotice(NoticeKind::DuplicateTin, 'N').find("earlier record"),
              std::string::npos);
    EXPECT_NE(WhatToDoForNotice(NoticeKind::CodeUnlisted, 'h').find("(Sec 4980H"),
              std::string::npos);
}

TEST(LineOfRuleTest, FormRulesLineOneKeyRulesLineTwo) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"F1", 1}, {"F2", 1}, {"K1", 2}, {"K4", 2}, {"D1", 0}, {"D5", 0}, {"", 0}};
    for (const auto& [rule, line] : cases) EXPECT_EQ(LineOfRule(rule), line) << rule;
}

// Rule D5: the diagnosis names the record where the values stop fitting, with its lines.
struct OutOfStepCase {
    const char* name;
    std::vector<std::string> values;
    // Matched as a prefix, and `ends` as a suffix, so the field caption between them is not fixed
    // here.
    const char* begins;  // the hint, up to the field's caption
    const char* ends;
};

const OutOfStepCase kOutOfStepCases[] = {
    {"LineMissing",
     {"ANN", "123-45-6789", "10.00",  //
      "BEN", "20.00",                 // record 2 lacks its TIN: its amount on line 8
      "CID", "234-56-7890", "30.00",  //
      "DAN", "345-67-8901", "40.00"},
     "Record 2 (from line 7) goes out of step: line 8 holds \"20.00\", which is not a TIN (",
     "). A line put in before line 8 puts the records back in step: look there for a missing "
     "line."},
    {"LineExtra",
     {"ANN", "123-45-6789", "10.00",               //
      "BEN", "234-56-7890", "20.00", "20.00",  // the amount twice: lines 9 and 10
      "CID", "345-67-8901", "30.00"},
     "Record 3 (from line 10) goes out of step: line 11 holds \"CID\", which is not a TIN (",
     "). Taking out any one of lines 9 to 11 puts the records back in step: look there for an "
     "extra line."},
    {"AWrongValueBeforeTheStep",
     {"ANN", "123-45-6789", "abc",  // a wrong amount only, records 2 and 3 fit
      "BEN", "234-56-7890", "20.00",  //
      "CID", "30.00",                 // the TIN left out in the last record
      "DAN", "456-78-9012", "40.00"},
     "Record 3 (from line 10) goes out of step: line 11 holds \"30.00\", which is not a TIN (",
     "A line put in before line 11 puts the records back in step: look there for a missing "
     "line."},
};

class OutOfStepTest : public ProblemAdviceTest,
                      public ::testing::WithParamInterface<OutOfStepCase> {};

TEST_P(OutOfStepTest, NamesTheRecordAndLineWhereTheValuesStopFitting) {
    const OutOfStepCase& c = GetParam();
    const ExtractReport report = Check(Extract1098E(c.values));
    ASSERT_EQ(report.rule, "D5");
    ASSERT_TRUE(report.hint.has_value());
    // rfind with start 0 can only match at position 0, so this is a starts-with test.
    EXPECT_EQ(report.hint->rfind(c.begins, 0), 0u) << *report.hint;
    const std::string ends(c.ends);
    // std::min keeps the substr start at 0 when the hint is shorter than `ends`, so the comparison
    // fails instead of taking a start past the end.
    EXPECT_EQ(report.hint->substr(report.hint->size() - std::min(ends.size(), report.hint->size())), ends)
        << *report.hint;
    // The rule's message stays as it is; the diagnosis follows it.
    EXPECT_EQ(report.message->rfind("Field allocation error.", 0), 0u);
    // The full failure text must include the diagnosis after the rule's own message.
    EXPECT_NE(FailureText(report).find(*report.hint), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Extracts, OutOfStepTest, ::testing::ValuesIn(kOutOfStepCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Without a single line that explains it, the line count says which kind to look for.
TEST(FindOutOfStepTest, TheLineCountSpeaksWhereNoSingleLineExplainsIt) {
    OutOfStep step;
    step.record = 2;
    step.recordLine = 7;
    step.line = 8;
    step.field = {11, "Taxpayer id", 'N'};
    step.value = "20.00";
    // With 3 lines a record, 11 data lines is 3 × 4 − 1 (one short) and 10 is 3 × 3 + 1 (one
    // more). With 2 lines a record, 11 leaves remainder 1, which fits both one short and one more,
    // so the text stays general.
    EXPECT_EQ(OutOfStepText(step, 3, 11),
              "Record 2 (from line 7) goes out of step: line 8 holds \"20.00\", which is not a TIN "
              "(Taxpayer id). The 11 data lines are one short of whole records of 3: look for a "
              "missing line at or before line 8.");
    EXPECT_NE(OutOfStepText(step, 3, 10).find("one more than whole records of 3: look for an extra line"),
              std::string::npos);
    EXPECT_NE(OutOfStepText(step, 2, 11).find("Look for missing or extra lines at or before line 8."),
              std::string::npos);
}

TEST(FindOutOfStepTest, NothingWhenEveryValueFits) {
    const std::vector<RecordField> fields = {{0, "Name", '$'}, {1, "Note", '$'}};
    const std::vector<std::string_view> lines = {"a", "b", "c"};
    // Both fields take any text ('$'), so no line can fail to fit and no out-of-step result is
    // produced.
    EXPECT_FALSE(FindOutOfStep(lines, 4, fields, ValueContext{}).has_value());
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

TEST(ControlTotalTest, ReadsWhatAClerkTypes) {
    struct Case {
        const char* text;
        char code;
        std::optional<Sum128> value;
    };
    // Amounts ('c', 'C') are held in ten-thousandths: 1,234.56 becomes 12345600 and 0.0001 becomes
    // 1. Whole numbers ('w') are unscaled. Commas, a dollar sign and outer blanks are accepted. A
    // fifth decimal, decimals on 'w', a sign inside the number and a second point are rejected.
    const Case cases[] = {
        {"1,234.56", 'c', Sum128{12345600}}, {"$1234.5", 'c', Sum128{12345000}},
        {"-12", 'C', Sum128{-120000}},       {" 0.0001 ", 'c', Sum128{1}},
        {"15", 'w', Sum128{15}},             {"1,000", 'w', Sum128{1000}},
        {"1.5", 'w', std::nullopt},          {"1.23456", 'c', std::nullopt},
        {"", 'c', std::nullopt},             {"abc", 'c', std::nullopt},
        {"1-2", 'c', std::nullopt},          {"1.2.3", 'c', std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Sum128> parsed = ParseControlTotal(c.text, c.code);
        ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.text;
        if (parsed) {
            // Compared through their decimal text, so a failure shows readable numbers.
            EXPECT_EQ(DecimalText128(*parsed), DecimalText128(*c.value)) << c.text;
        }
    }
}

TEST(ControlTotalTest, TheDifferenceIsTheSumLessTheControl) {
    ReportTotal total;
    total.code = 'c';
    total.sum = 12345600;  // 1234.56
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"1234.56", "0.00"}, {"1,200", "34.56"}, {"1300", "-65.44"}, {"x", "?"}};
    for (const auto& [control, difference] : cases) {
        total.control = control;
        EXPECT_EQ(ControlDifferenceText(total), difference) << control;
    }
}

// The saved and printed reports carry what the user typed; without it nothing changes.
TEST(ControlTotalTest, ReportsCarryTheControlTotalsTyped) {
    ExtractReport report;
    report.extract = "/data/E.txt";
    report.form = "W-2";
    ReportTotal wages;
    wages.index = 3;
    wages.caption = "Wages";
    wages.code = 'c';
    wages.sum = 12345600;
    report.totals.push_back(wages);
    // With no control typed, neither the text nor the HTML report gets a control column.
    EXPECT_EQ(ReportText(report, false).find("CONTROL"), std::string::npos);
    EXPECT_EQ(ReportHtml(report, false).find("Control total"), std::string::npos);
    report.totals[0].control = "1,200.00";
    const std::string text = ReportText(report, false);
    EXPECT_NE(text.find("DIFFERENCE"), std::string::npos) << text;
    // In the text report the control total and its difference stand side by side, separated by two
    // blanks.
    EXPECT_NE(text.find("1,200.00  34.56"), std::string::npos) << text;
    const std::string html = ReportHtml(report, false);
    EXPECT_NE(html.find("<th>Control total</th><th>Difference</th>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"n\">34.56</td>"), std::string::npos) << html;
    const nlohmann::json json = nlohmann::json::parse(ReportJson(report, false));
    // The JSON keeps the control exactly as typed, commas included, next to the computed
    // difference.
    EXPECT_EQ(json["totals"][0]["control"], "1,200.00");
    EXPECT_EQ(json["totals"][0]["difference"], "34.56");
}

// In the saved page numbers stand right-aligned and a value's outer blanks can be seen.
TEST(HtmlReportTest, NumbersRightAlignedAndBlanksVisible) {
    ExtractReport report;
    report.extract = "/data/E.txt";
    report.form = "W-2";
    report.errorCount = 1;
    ReportError error;
    error.line = 15;
    error.record = 4;
    error.position = 2;
    error.caption = "Name";
    error.code = 'c';
    error.value = " 12x ";
    error.reason = "invalid currency value";
    report.errors.push_back(error);
    const std::string html = ReportHtml(report, false);
    EXPECT_NE(html.find("td.n{text-align:right}"), std::string::npos);
    // Line, record and position cells all carry class "n", which the page's style right-aligns.
    EXPECT_NE(html.find("<td class=\"n\">15</td><td class=\"n\">4</td><td class=\"n\">2</td>"),
              std::string::npos) << html;
    const std::string blank = "<span class=\"blank\" title=\"blank\">&#x2423;</span>";
    // Each outer blank of " 12x " is replaced by the visible span, while inner text stays as it
    // is.
    EXPECT_NE(html.find("<td>" + blank + "12x" + blank + "</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>Name</td>"), std::string::npos);
}

}  // namespace
}  // namespace ql
