#include "extract/ExtractReport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <set>

#include "Example1098E.h"
#include "Fakes.h"
#include "extract/CheckExtract.h"
#include "extract/LargePages.h"
#include "extract/VerificationRun.h"

namespace ql {
namespace {

using ql::testing::kKey1098E;

using testing::MemoryFileSystem;
using testing::MemoryStore;
using testing::RecordingFeedback;

// Every Check writes here. Failure messages are expected to name this path after "EXTRACT = ".
const std::string kExtractFile = "/data/in/EXTRACT.txt";

// Builds "KEY ", the field count padded to three digits, then one '0' or '1' per field, with '1'
// at each selected index. Key(44, {10, 11, 21}) gives "KEY 044" and 44 bits with bits 10, 11 and
// 21 set. count must have at most three digits, and every index must be below count.
std::string Key(std::size_t count, const std::set<std::size_t>& selected) {
    std::string bits(count, '0');
    for (const std::size_t i : selected) bits[i] = '1';
    std::string width = std::to_string(count);
    return "KEY " + std::string(3 - width.size(), '0') + width + bits;
}

// FORM, KEY, one ignored line (so that {BEGIN DATA} is line 4), the values, {END DATA}.
std::string Extract(const std::string& form, const std::string& key,
                    const std::vector<std::string>& values) {
    std::string text = "FORM " + form + "\r\n" + key + "\r\nignored\r\n{BEGIN DATA}\r\n";
    for (const std::string& value : values) text += value + "\r\n";
    return text + "{END DATA}\r\n";
}

// 1099-R: TIN type, Taxpayer id, Date of payment, Gross distribution, Other %, First year.
const std::string k1099RKey = Key(48, {10, 11, 14, 20, 27, 31});
// 1095-C: SSN, Plan Start Month, JAN-DEC coverage code, employee share, safe harbor code.
const std::string k1095CKey = Key(65, {8, 21, 23, 24, 25});
// 1099-K: TIN type, Taxpayer id, Number of payment transactions.
const std::string k1099KKey = Key(44, {10, 11, 21});
// 1095-B: SSN, Date of birth, Origin of Health Coverage Code.
const std::string k1095BKey = Key(39, {7, 8, 21});
// 1099-B: Proceeds (may be negative), Cost or other basis.
const std::string k1099BKey = Key(49, {22, 23});

// run is declared after files and store because it is built from them, and members are constructed
// in declaration order.
class ExtractReportTest : public ::testing::Test {
protected:
    MemoryFileSystem files;
    MemoryStore store;
    RecordingFeedback feedback;
    VerificationRun run{files, store};

    // Each call replaces the extract's content and checks it again on the same run. limit caps how
    // many errors and notices the report keeps, not how many it counts.
    ExtractReport Check(const std::string& content, std::size_t limit = kReportDetailLimit) {
        files.files[kExtractFile] = content;
        return CheckExtract(run, kExtractFile, ValueContext{}, feedback, limit);
    }
};

// "line record.position kind value -> stored", the notice in one line.
std::string Describe(const ReportNotice& notice) {
    std::string text = std::to_string(notice.line) + " " + std::to_string(notice.record) + "." +
                       std::to_string(notice.position) + " " +
                       std::string(NoticeKindName(notice.kind)) + " \"" + notice.value +
                       "\" -> \"" + notice.stored + "\"";
    if (notice.firstRecord != 0) text += " first " + std::to_string(notice.firstRecord);
    return text;
}

std::vector<std::string> Describe(const ReportNotices& notices) {
    std::vector<std::string> lines;
    for (const ReportNotice& notice : notices) lines.push_back(Describe(notice));
    return lines;
}

// Reads as "20 3.4 #20 c Gross distribution: invalid currency value \"abc\"". The "#" number is
// the field's index in the key, and the code follows it.
std::string Describe(const ReportError& error) {
    return std::to_string(error.line) + " " + std::to_string(error.record) + "." +
           std::to_string(error.position) + " #" + std::to_string(error.index) + " " + error.code +
           " " + error.caption + ": " + error.reason + " \"" + error.value + "\"";
}

// notices lists the expected Describe lines in report order.
struct NoticeCase {
    const char* name;
    std::string extract;
    std::vector<std::string> notices;
};

// Each extract shows some notice kinds; lines count from 1 with {BEGIN DATA} on line 4.
const NoticeCase kNoticeCases[] = {
    {"DatesYearsSignsAndTinTypes",
     Extract("1099-R", k1099RKey,
             {"1", "123-45-6789", "13/01/2019", "-5.00", "1e3", "7",     //
              "3", "12x3456789", "", "$ 5", "2", "19",                   //
              "", "123456789", "1/2/2019", "abc", "1.5", "2019"}),
     {"5 1.1 tin-type-replaced \"1\" -> \"SSN\"", "7 1.3 date-dropped \"13/01/2019\" -> \"\"",
      "8 1.4 sign-dropped \"-5.00\" -> \"5.00\"", "9 1.5 as-written \"1e3\" -> \"1e3\"",
      "10 1.6 year-dropped \"7\" -> \"\"", "11 2.1 tin-type-replaced \"3\" -> \"EIN\"",
      "11 2.1 tin-type-unknown \"3\" -> \"3\"", "12 2.2 tin-separator \"12x3456789\" -> \"123456789\"",
      "12 2.2 duplicate-tin \"12x3456789\" -> \"123456789\" first 1",
      "14 2.4 as-written \"$ 5\" -> \" 5\"",
      "18 3.2 duplicate-tin \"123456789\" -> \"123456789\" first 1"}},
    {"CodesOutsideTheirListsAndSeparators",
     Extract("1095-C", k1095CKey,
             {"123 45 6789", "13", "1a", "1,234.56789", "2J",  //
              "123-45-6789", "00", "1K", "0", "2I",            //
              "123.45/6789", "12", "1L", "", "2A"}),
     {"6 1.2 code-unlisted \"13\" -> \"13\"", "7 1.3 code-unlisted \"1a\" -> \"1a\"",
      "9 1.5 code-unlisted \"2J\" -> \"2J\"",
      "10 2.1 duplicate-tin \"123-45-6789\" -> \"123456789\" first 1",
      "15 3.1 tin-separator \"123.45/6789\" -> \"123456789\"",
      "15 3.1 duplicate-tin \"123.45/6789\" -> \"123456789\" first 1",
      "17 3.3 code-unlisted \"1L\" -> \"1L\""}},
    {"WholeNumbersAndTheTinTypeKeptWithoutWriteBack",
     Extract("1099-K", k1099KKey, {"EIN", "123456789", "$10", "2", "", "1,000", "SSN", "", "7"}),
     {"7 1.3 as-written \"$10\" -> \"$10\"", "8 2.1 tin-type-replaced \"2\" -> \"N/A\"",
      "11 3.1 tin-type-replaced \"SSN\" -> \"N/A\""}},
    {"ALoneMinusAndAmountsThatMayBeNegative",
     Extract("1099-B", k1099BKey, {"-5", "-", "+5", "$-1"}),
     {"6 1.2 sign-dropped \"-\" -> \"0\"", "8 2.2 sign-dropped \"$-1\" -> \"1\""}},
    // Each record but the last is only checked: its plain amounts are read where they lie,
    // and a dropped sign must come out as from the last record, converted in full.
    {"SignsDroppedFromAmountsReadWhereTheyLie",
     Extract("1099-B", k1099BKey, {"1", " -0.5 ", "-2", "--$1,234.50", "3", " -0.5 "}),
     {"6 1.2 sign-dropped \" -0.5 \" -> \"0.5\"",
      "8 2.2 sign-dropped \"--$1,234.50\" -> \"1234.50\"",
      "10 3.2 sign-dropped \" -0.5 \" -> \"0.5\""}},
    // Amounts that the rule reads in full come at the record's end too, both notices of one
    // value in the order of their kinds, from checked records as from the last.
    {"AmountsTheRuleReadsInFull",
     Extract("1099-B", k1099BKey, {"1e3", "-1e3", "-2.5E1", "-$1e1", "12.", "-7."}),
     {"5 1.1 as-written \"1e3\" -> \"1e3\"", "6 1.2 sign-dropped \"-1e3\" -> \"1e3\"",
      "6 1.2 as-written \"-1e3\" -> \"1e3\"", "7 2.1 as-written \"-2.5E1\" -> \"-2.5E1\"",
      "8 2.2 sign-dropped \"-$1e1\" -> \"1e1\"", "8 2.2 as-written \"-$1e1\" -> \"1e1\"",
      "9 3.1 as-written \"12.\" -> \"12.\"", "10 3.2 sign-dropped \"-7.\" -> \"7.\"",
      "10 3.2 as-written \"-7.\" -> \"7.\""}},
    {"BirthDatesAndOriginCodes",
     Extract("1095-B", k1095BKey, {"", "13/13/2019", "g", "", "1/2/1970", "A"}),
     {"6 1.2 date-dropped \"13/13/2019\" -> \"\"", "7 1.3 code-unlisted \"g\" -> \"G\""}},
};

TEST_F(ExtractReportTest, NoticesOfEveryKindInLineOrder) {
    for (const NoticeCase& c : kNoticeCases) {
        SCOPED_TRACE(c.name);
        const ExtractReport report = Check(c.extract);
        EXPECT_EQ(Describe(report.notices), c.notices);
        EXPECT_EQ(report.noticeCount, c.notices.size());
        // An empty rule means no segment rule stopped the check.
        EXPECT_FALSE(report.rule);
    }
}

TEST_F(ExtractReportTest, ErrorsCarryTheirLocationAndReasonAndLeaveRecordsOutOfTheTotals) {
    const ExtractReport report = Check(kNoticeCases[0].extract);
    EXPECT_EQ(report.form, "1099-R");
    // records counts all three records, the one with the error included; only the totals leave
    // that record out.
    EXPECT_EQ(report.records, 3u);
    ASSERT_EQ(report.errorCount, 1u);
    EXPECT_EQ(Describe(report.errors.at(0)),
              "20 3.4 #20 c Gross distribution: invalid currency value \"abc\"");
    ASSERT_EQ(report.totals.size(), 1u);  // '#' and 'y' have no total
    EXPECT_EQ(report.totals[0].caption, "Gross distribution");
    // The errored record 3 is left out, so the sum is 5.00 from record 1's sign-dropped "-5.00"
    // plus 5 from record 2's "$ 5", stored as " 5". That makes 10.00 over 2 nonzero values.
    EXPECT_EQ(TotalText(report.totals[0]), "10.00");
    EXPECT_EQ(report.totals[0].nonzero, 2u);
    ASSERT_TRUE(report.tinTypes);
    // Record 1's "1" counts as SSN and record 2's "3" as EIN; record 3 is not counted because it
    // has an error.
    EXPECT_EQ(report.tinTypes->ssn, 1u);
    EXPECT_EQ(report.tinTypes->ein, 1u);
    EXPECT_EQ(report.tinTypes->notAvailable + report.tinTypes->other, 0u);
}

TEST_F(ExtractReportTest, TotalsAreExact) {
    struct Case {
        const char* name;
        std::string extract;
        std::vector<std::string> sums;
        std::vector<std::size_t> nonzero;
    };
    // Two decimals are the least a currency sum shows; more appear when the values carry them.
    // Whole-number sums show no decimals.
    const Case cases[] = {
        {"FourDecimalsRoundedAsTheConversionReadsThem",
         Extract("1095-C", k1095CKey,
                 {"", "", "", "1,234.56789", "", "", "", "", "0.00005", "", "", "", "", "", ""}),
         {"1234.5679"}, {1}},
        {"NegativeAmountsAndWholeDollars",
         Extract("1099-B", k1099BKey, {"-3", "1", "-0.5", "2.10", "1e3", ".25"}),
         {"996.50", "3.35"}, {3, 3}},
        {"AmountsTheRuleReadsInFull",
         Extract("1099-B", k1099BKey, {"1e3", "-1e3", "-2.5E1", "-$1e1", "12.", "-7."}),
         {"987.00", "1017.00"}, {3, 3}},
        {"AmountsAsCommonlyWritten",
         Extract("1099-B", k1099BKey,
                 {"$1,234.56", "$1,000.0001", "-$2,000", "+10.5", "1,000,000", "-5"}),
         {"999234.56", "1015.5001"}, {3, 3}},
        {"HugeAmountsDoNotOverflow",
         Extract("1099-B", k1099BKey,
                 {"922337203685477.5807", "0", "922337203685477.5807", "0"}),
         {"1844674407370955.1614", "0.00"}, {2, 0}},
        {"WholeNumbersAsParseIntegerReadsThem",
         Extract("1099-K", k1099KKey, {"", "", "$10", "", "", "-3", "", "", "1e3"}), {"1013"}, {3}},
        {"RecordsWithAnErrorAreLeftOut",
         Extract("1099-K", k1099KKey, {"", "", "5", "", "12345", "7"}), {"5"}, {1}},
    };
    // Traced: in NegativeAmounts the Proceeds are -3 - 0.5 + 1000 = 996.50, and the Cost is 1 +
    // 2.10 + 0.25 = 3.35. In the case read in full, Proceeds keep their signs (1000 - 25 + 12 =
    // 987), while Cost drops them (1000 + 10 + 7 = 1017). "0.00005" reads as zero at four
    // decimals, so the 1095-C total has 1 nonzero value. The two huge Proceeds sum to
    // 18446744073709551614 ten-thousandths, beyond the signed 64-bit range, yet the sum is
    // expected exact. In the last case record 2 has an error, so only the 5 counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtractReport report = Check(c.extract);
        ASSERT_EQ(report.totals.size(), c.sums.size());
        for (std::size_t i = 0; i < c.sums.size(); ++i) {
            EXPECT_EQ(TotalText(report.totals[i]), c.sums[i]);
            EXPECT_EQ(report.totals[i].nonzero, c.nonzero[i]);
        }
    }
}

TEST_F(ExtractReportTest, SegmentFailuresStopTheReportAtTheirRule) {
    struct Case {
        std::string extract;
        const char* rule;
        std::optional<std::string> form;
        bool tinTypes;
    };
    // The rule names follow how far the check got: F for the FORM line, K for the KEY line, D for
    // the data block. form is known from K1 on.
    const Case cases[] = {
        {"", "F1", std::nullopt, false},
        {"FORM NOPE\r\n", "F2", std::nullopt, false},
        // Reads like F1's message, but it is the form name that is unknown.
        {"FORM SEGMENT\r\n", "F2", std::nullopt, false},
        {"FORM 1098-E\r\n", "K1", "1098-E", true},
        {"FORM 1098-E\r\nKEY 01\r\n", "K2", "1098-E", true},
        {"FORM 1098-E\r\nKEY 0181\r\n", "K3", "1098-E", true},
        {"FORM 1098-E\r\nKEY 0011\r\n", "K4", "1098-E", true},
        {"FORM 1098-E\r\n" + kKey1098E + "\r\n", "D1", "1098-E", true},
        {"FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n", "D2", "1098-E", true},
        {"FORM 1098-E\r\n" + kKey1098E + "\r\n{END DATA}\r\n{BEGIN DATA}\r\n", "D3", "1098-E",
         true},
        {"FORM 1098-E\r\nKEY 0190000000000000000000\r\n{BEGIN DATA}\r\n{END DATA}\r\n", "D4",
         "1098-E", true},
        {"FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\nx\r\n{END DATA}\r\n", "D5", "1098-E",
         true},
        {"FORM 1095-B\r\nKEY 0011\r\n", "K4", "1095-B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const ExtractReport report = Check(c.extract);
        // tinTypes is set for 1098-E even when the check stops early, and never for 1095-B.
        EXPECT_EQ(report.rule, c.rule);
        EXPECT_EQ(report.form, c.form);
        EXPECT_EQ(report.tinTypes.has_value(), c.tinTypes);
        ASSERT_TRUE(report.message);
        // Each message ends, after a blank line, with the extract's path.
        EXPECT_NE(report.message->find("\r\n\r\nEXTRACT = " + kExtractFile), std::string::npos);
        // A stopped check reports no records, errors, notices or totals.
        EXPECT_EQ(report.records + report.errorCount + report.noticeCount, 0u);
        EXPECT_TRUE(report.errors.empty() && report.notices.empty() && report.totals.empty());
    }
}

TEST_F(ExtractReportTest, AnUnreadableExtractIsNoReport) {
    // An extract that cannot be read throws Failure instead of giving a report with a rule.
    EXPECT_THROW(CheckExtract(run, "/missing", ValueContext{}, feedback), Failure);
}

TEST_F(ExtractReportTest, DetailIsCappedButCountsAreComplete) {
    std::vector<std::string> values;
    for (int i = 0; i < 5; ++i) values.insert(values.end(), {"", "", "x"});       // errors
    for (int i = 0; i < 4; ++i) values.insert(values.end(), {"", "", "$1"});      // notices
    // Records 1 to 5 each hold the invalid whole number "x", and records 6 to 9 each hold "$1",
    // which is noticed as written.
    const ExtractReport report = Check(Extract("1099-K", k1099KKey, values), 2);
    EXPECT_EQ(report.errorCount, 5u);
    EXPECT_EQ(report.noticeCount, 4u);
    ASSERT_EQ(report.errors.size(), 2u);
    ASSERT_EQ(report.notices.size(), 2u);
    // With a limit of 2, the second error kept is record 2, and the second notice kept is record
    // 7, the notice after record 6's.
    EXPECT_EQ(report.errors[1].record, 2u);
    EXPECT_EQ(report.notices[1].record, 7u);
}

// A key puts a field number in the high 32 bits and the TIN digits in the low bits. FirstOrAdd
// returns 0 for an unseen key and stores the record; for a known key it returns the record first
// stored. Record r and record r + 2500 share digits, so record 2501 gets 1, and the same digits
// under fields 0 and 7 are separate keys.
TEST(FirstRecordTableTest, KeepsTheFirstRecordOfEveryKeyOfEveryField) {
    FirstRecordTable table;
    table.Reserve(4);  // far fewer than added: the tables grow
    constexpr std::uint64_t kField = std::uint64_t{1} << 32;
    for (std::uint32_t record = 1; record <= 5000; ++record) {
        const std::uint64_t digits = 999999999u - record % 2500;  // each twice
        for (const std::uint64_t field : {0 * kField, 7 * kField}) {
            const std::uint32_t expected = record > 2500 ? record - 2500 : 0;
            table.Prefetch(field | digits);
            ASSERT_EQ(table.FirstOrAdd(field | digits, record), expected) << record;
        }
    }
    // A key of 0 is a key like any other: first added by record 9, then found.
    EXPECT_EQ(table.FirstOrAdd(0, 9), 0u);
    EXPECT_EQ(table.FirstOrAdd(0, 10), 9u);
    table.Clear();
    // After Clear the table has forgotten every key.
    EXPECT_EQ(table.FirstOrAdd(7 * kField | 999999999u, 1), 0u);
}

// A table for the TINs of a large extract asks for large pages over all its slots, and
// finds its keys as before; without advice installed it asks nobody.
TEST(FirstRecordTableTest, AsksForLargePagesOverItsSlots) {
    static std::vector<std::size_t> asked;
    asked.clear();
    // The advice receives the start and the size of the memory for which large pages are asked.
    InstallLargePagesAdvice([](char*, std::size_t size) { asked.push_back(size); });
    FirstRecordTable table;
    table.Reserve(1000000);
    EXPECT_EQ(table.FirstOrAdd(123456789, 1), 0u);
    EXPECT_EQ(table.FirstOrAdd(123456789, 2), 1u);
    InstallLargePagesAdvice(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    // The slots cover at least 4/3 of the reserved count, at 8 bytes each: 1000000 * 4 / 3 * 8 =
    // 10,666,664 bytes.
    EXPECT_GE(asked.front(), std::size_t{1000000} * 4 / 3 * sizeof(std::uint64_t));
    FirstRecordTable unadvised;
    unadvised.Reserve(1000000);
    EXPECT_EQ(unadvised.FirstOrAdd(123456789, 3), 0u);
    // With the advice set to nullptr, the second table's Reserve asks nobody, so only one request
    // is recorded.
    EXPECT_EQ(asked.size(), 1u);
}

TEST(MaskTinTest, KeepsTheLastFourDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"123-45-6789", "XXX-XX-6789"}, {"12345678A", "XXXX5678A"}, {"123", "123"},
        {"", ""},                       {"12-3456789", "XX-XXX6789"}, {"a1b2c3d4e5", "aXb2c3d4e5"},
    };
    // Every digit but the last four becomes 'X', and other characters stay. In "a1b2c3d4e5" only
    // the '1' is masked, and "123" has too few digits to mask.
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskTin(text), masked) << text;
    // A value of code 'n' is masked unless TINs are shown. 'N' with showing on and '$' with
    // showing off both come out whole.
    EXPECT_EQ(Shown("123456789", 'n', false), "XXXXX6789");
    EXPECT_EQ(Shown("123456789", 'N', true), "123456789");
    EXPECT_EQ(Shown("123456789", '$', false), "123456789");
}

// A report saved piece by piece or whole says when all of it is made, before it is put in
// place (what the caller no longer needs goes meanwhile), and is saved the same either way.
TEST_F(ExtractReportTest, SavedReportSaysWhenItIsMadeBeforeItIsInPlace) {
    // In memory, a file begun "with the rights of" a model is begun plainly.
    struct PendingMemoryFiles : MemoryFileSystem {
        std::unique_ptr<IPendingFile> BeginFileWithRightsOf(const std::string& path,
                                                            const std::string& model) override {
            return BeginFile(path, model);
        }
    };
    const ExtractReport report = Check(Extract("1099-R", k1099RKey,
                                               {"2", "123-45-6789", "", "x", "", "",  //
                                                "", "12-3456789", "", "1", "", ""}));
    const std::string json = ReportJson(report, false);
    for (const bool piecewise : {true, false}) {
        SCOPED_TRACE(piecewise ? "piece by piece" : "whole");
        PendingMemoryFiles target;
        target.pendingFiles = piecewise;
        int made = 0;
        // The last argument runs once, after the report is fully written and before it appears
        // under its name. When the file is written piece by piece, the pending file already holds
        // the whole JSON at that point.
        SaveReport(target, "report.json", kExtractFile, WriteReportJson, report, false, [&] {
            ++made;
            EXPECT_EQ(target.files.count("report.json"), 0u) << "not yet in place";
            if (piecewise) EXPECT_EQ(target.pending["report.json"], json);
        });
        EXPECT_EQ(made, 1);
        EXPECT_EQ(target.files["report.json"], json);
    }
}

TEST_F(ExtractReportTest, JsonHasExactlyItsKeysAndMasksTins) {
    const std::string extract = Extract("1099-R", k1099RKey,
                                        {"2", "123-45-6789", "", "x", "", "",  //
                                         "", "12-3456789", "", "1", "", ""});
    files.files["caf\xe9.txt"] = extract;
    const ExtractReport report = CheckExtract(run, "caf\xe9.txt", ValueContext{}, feedback);
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(ReportJson(report, false));
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"extract", "sheet", "form", "rule", "message", "records",
                                              "errorCount", "noticeCount", "errors", "notices",
                                              "totals", "tinTypes"}));
    EXPECT_EQ(json["extract"], "caf\xc3\xa9.txt");
    EXPECT_TRUE(json["sheet"].is_null());  // an extract is no sheet
    EXPECT_TRUE(json["rule"].is_null());
    EXPECT_EQ(json["errors"][0]["line"], 8);
    EXPECT_EQ(json["errors"][0]["reason"], "invalid currency value");
    EXPECT_EQ(json["totals"][0]["sum"], "1.00");
    EXPECT_EQ(json["tinTypes"]["EIN"], 1);
    const nlohmann::ordered_json notice = json["notices"][0];
    EXPECT_EQ(notice["kind"], "duplicate-tin");
    // Record 2's TIN has the same digits as record 1's, so it is noticed as a duplicate of record
    // 1. Value and stored are both masked unless ReportJson is asked to show TINs, as it is below.
    EXPECT_EQ(notice["value"], "XX-XXX6789");
    EXPECT_EQ(notice["stored"], "XXXXX6789");
    EXPECT_EQ(notice["firstRecord"], 1);
    const nlohmann::json shown = nlohmann::json::parse(ReportJson(report, true));
    EXPECT_EQ(shown["notices"][0]["value"], "12-3456789");
}

TEST_F(ExtractReportTest, CsvQuotesAsRfc4180AndTextAlignsItsTables) {
    const ExtractReport report =
        Check(Extract("1099-K", k1099KKey, {"", "", "1\"2", "", "", "$1"}));
    const std::string csv = ReportCsv(report, false);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "severity,line,record,field,index,caption,code,value,stored,reason,kind,firstRecord");
    // The value 1"2 is put in quotes with its quote doubled. Its line is 7 because it is value 3
    // of record 1.
    EXPECT_NE(csv.find("\r\nerror,7,1,3,21,Number of payment transactions,w,\"1\"\"2\",,invalid "
                       "whole number value,,\r\n"),
              std::string::npos);
    const std::string text = ReportText(report, false);
    // RECORDS 2 includes the record with the error, and record 2's "$1" gives the sum of 1 over
    // one nonzero value.
    EXPECT_NE(text.find("FORM: 1099-K  RECORDS: 2  ERRORS: 1  NOTICES: 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nTOTALS\nINDEX  CAPTION                         CODE  SUM  NONZERO\n"
                        "21     Number of payment transactions  w     1    1\n"),
              std::string::npos);
}

// Cells a spreadsheet would run as formulas are written after an apostrophe (each value
// here is rejected or noticed, so that the report lists it).
TEST_F(ExtractReportTest, CsvCellsThatLookLikeFormulasAreNotFormulas) {
    // A value that starts with '=', '-', '+' or '@' gets an apostrophe; a '=' later in the value
    // does not. A cell that also needs quotes puts the apostrophe inside them.
    const std::pair<const char*, const char*> cases[] = {
        {"=1+2", ",'=1+2,"},
        {"-2x", ",'-2x,"},
        {"+5x", ",'+5x,"},
        {"@SUM(A1)", ",'@SUM(A1),"},
        {"=HYPERLINK(\"http://x\",\"y\")", ",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","},
        {"1=2", ",1=2,"},
    };
    for (const auto& [value, cell] : cases) {
        const ExtractReport report = Check(Extract("1099-K", k1099KKey, {"", "", value}));
        EXPECT_NE(ReportCsv(report, false).find(cell), std::string::npos) << value;
    }
    const std::string csv = ReportCsv(Check(Extract("1099-K", k1099KKey, {"", "", "\tx"})), false);
    // A leading tab also gets the apostrophe.
    EXPECT_NE(csv.find(",'\tx,"), std::string::npos);
}

// A value of megabytes is kept and shown by its first 200 bytes in every format.
TEST_F(ExtractReportTest, AHugeValueIsShownByItsHeadInEveryFormat) {
    const std::size_t size = 4u << 20;
    const ExtractReport report =
        Check(Extract("1099-K", k1099KKey, {"", "", std::string(size, 'x'), "", "", "$1"}));
    ASSERT_EQ(report.errors.size(), 1u);
    // The report keeps only the first 200 bytes and the count of the rest, so every writer stays
    // under 4096 bytes.
    EXPECT_EQ(report.errors[0].value, std::string(200, 'x'));
    EXPECT_EQ(report.errors[0].valueOmitted, size - 200);
    const std::string note = "\xE2\x80\xA6 (" + std::to_string(size - 200) + " more bytes)";
    using Writer = std::string (*)(const ExtractReport&, bool);
    const std::pair<const char*, Writer> writers[] = {
        {"text", ReportText}, {"csv", ReportCsv}, {"json", ReportJson}, {"html", ReportHtml}};
    for (const auto& [name, write] : writers) {
        const std::string written = write(report, false);
        EXPECT_LT(written.size(), 4096u) << name;
        EXPECT_NE(written.find(std::string(200, 'x') + note), std::string::npos) << name;
    }
    const nlohmann::json json = nlohmann::json::parse(ReportJson(report, false));
    EXPECT_EQ(json["errors"][0]["value"], std::string(200, 'x') + note);
}

// Watching a run changes nothing it writes.
TEST_F(ExtractReportTest, ObservedRunWritesTheSameImportFile) {
    for (const NoticeCase& c : kNoticeCases) {
        SCOPED_TRACE(c.name);
        // Replacing "abc" with "1" leaves the one extract that has an error free of it; the other
        // cases are unchanged.
        std::string accepted = c.extract;  // without its one rejected value
        const std::size_t rejected = accepted.find("abc");
        if (rejected != std::string::npos) accepted.replace(rejected, 3, "1");
        files.files[kExtractFile] = accepted;
        run.Verify(kExtractFile, ValueContext{}, feedback, OutputPlan::InMemory);
        const std::string plain(run.Output().Bytes());
        ExtractReportBuilder builder{ValueContext{}};
        run.SetRecordObserver(&builder);
        run.Verify(kExtractFile, ValueContext{}, feedback, OutputPlan::InMemory);
        run.SetRecordObserver(nullptr);
        // The same run writes once unobserved and once with the builder watching. The bytes must
        // be equal, and the builder must have seen each written record.
        EXPECT_EQ(run.Output().Bytes(), plain);
        EXPECT_EQ(builder.Take().records, run.Output().Count());
    }
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// The report of a run on several threads, in chunks of a few records, is the report of
// the same run on one: the same errors, notices (duplicate TINs across chunks included),
// totals, TIN types and cut at the detail limit.
TEST_F(ExtractReportTest, ThreadsAndChunksChangeNothing) {
    std::vector<std::string> values;
    const char* const tins[] = {"123-45-6789", "12-3456789", "", "987654321", "12x3456789"};
    const char* const amounts[] = {"1e3", "-5", "x", "1,234.5", "$ 7", ""};
    for (int i = 0; i < 40; ++i) {
        values.insert(values.end(), {std::to_string(i % 4), tins[i % 5], i % 7 == 0 ? "13/1/2019" : "",
                                     amounts[i % 6], i % 3 == 0 ? "2.5%" : "1.5",
                                     i % 9 == 0 ? "7" : "2019"});
    }
    const std::string extract = Extract("1099-R", k1099RKey, values);
    struct Setting {
        unsigned threads;
        std::size_t chunkRecords;
        std::size_t limit;
    };
    for (const std::size_t limit : {kReportDetailLimit, std::size_t{7}}) {
        // The run keeps its last setting between iterations, so the reference report is made on
        // one thread each time.
        run.SetConversionThreads(1);
        const std::string alone = ReportJson(Check(extract, limit), true);
        for (const Setting setting : {Setting{2, 1, limit}, Setting{2, 3, limit}, Setting{3, 2, limit}}) {
            SCOPED_TRACE(std::to_string(setting.threads) + " threads, chunks of " +
                         std::to_string(setting.chunkRecords) + ", limit " + std::to_string(limit));
            run.SetConversionThreads(setting.threads, setting.chunkRecords);
            // JSON with TINs shown compares every value unmasked, the duplicate-TIN notices across
            // chunks included.
            EXPECT_EQ(ReportJson(Check(extract, setting.limit), true), alone);
        }
    }
    const nlohmann::json json = nlohmann::json::parse(ReportJson(Check(extract), true));
    EXPECT_GT(json["errorCount"].get<int>(), 0);
    // Each of the 40 records is expected to give at least one notice.
    EXPECT_GT(json["noticeCount"].get<int>(), 40);
}

std::vector<std::string> Describe(const ReportErrors& errors) {
    std::vector<std::string> lines;
    for (const ReportError& error : errors) lines.push_back(Describe(error));
    return lines;
}

// Keeps the first count lines, or all of them when there are fewer.
template <typename Lines>
Lines FirstOf(Lines lines, std::size_t count) {
    lines.resize(std::min(count, lines.size()));
    return lines;
}

// A report cut at any limit keeps the first errors and notices of the whole report, in
// its order, however the limit falls: inside one record's notices (several kinds on one
// line), between a notice and a duplicate TIN of the same line, inside a chunk or at its
// end, on one thread and on several. The counts are those of the whole report.
TEST_F(ExtractReportTest, ALimitKeepsTheFirstOfTheWholeReport) {
    std::vector<std::string> values;
    const char* const tinTypes[] = {"1", "7", "", "2", "EIN"};
    const char* const tins[] = {"123-45-6789", "12 3456789", "987654321", "123456789"};
    const char* const amounts[] = {"-5", "1e3", "x", "", "-1,234.5"};
    for (int i = 0; i < 30; ++i) {
        values.insert(values.end(), {tinTypes[i % 5], tins[i % 4], i % 4 == 0 ? "13/1/2019" : "",
                                     amounts[i % 5], i % 3 == 0 ? "2.5%" : "1.5",
                                     i % 2 == 0 ? "7" : "2019"});
    }
    const std::string extract = Extract("1099-R", k1099RKey, values);
    struct Setting {
        unsigned threads;
        std::size_t chunkRecords;
    };
    // For each thread setting, every limit from 0 up to the number of notices is tried. The same
    // limit cuts both lists and must leave both counts whole.
    for (const Setting setting : {Setting{1, 0}, Setting{2, 1}, Setting{3, 4}}) {
        run.SetConversionThreads(setting.threads, setting.chunkRecords);
        const ExtractReport whole = Check(extract);
        ASSERT_GT(whole.notices.size(), 60u);
        ASSERT_GT(whole.errors.size(), 5u);
        const std::vector<std::string> notices = Describe(whole.notices);
        const std::vector<std::string> errors = Describe(whole.errors);
        for (std::size_t limit = 0; limit <= whole.notices.size(); ++limit) {
            SCOPED_TRACE(std::to_string(setting.threads) + " threads, chunks of " +
                         std::to_string(setting.chunkRecords) + ", limit " + std::to_string(limit));
            const ExtractReport cut = Check(extract, limit);
            EXPECT_EQ(cut.noticeCount, whole.noticeCount);
            EXPECT_EQ(cut.errorCount, whole.errorCount);
            EXPECT_EQ(Describe(cut.notices), FirstOf(notices, limit));
            EXPECT_EQ(Describe(cut.errors), FirstOf(errors, limit));
        }
    }
}

// The JSON is written row by row, yet reads exactly as one dump of the whole document:
// values with every byte (escaped or not), errors and notices, long values shortened.
TEST_F(ExtractReportTest, JsonIsOneDumpOfItself) {
    std::string everyByte = "x";
    for (int byte = 0; byte < 256; ++byte) {
        // Not those that end a line or the text.
        if (byte != 0 && byte != '\r' && byte != '\n' && byte != 0x1A) {
            // The remaining bytes, escaped or not, all go into one Gross distribution value.
            everyByte += static_cast<char>(byte);
        }
    }
    std::vector<std::string> values = {"2", "123-45-6789", "13/1/2019", everyByte, "1e3", "7",  //
                                       "", "123-45-6789", "", "-5", "1", std::string(300, 'y') + "\"\\"};
    // Plain text goes eight bytes at a time: a byte to escape at every place of eight.
    for (const char special : {'\x01', '"', '\\', '\x1f', '\x7f', '\xe9', '\xff'}) {
        // Putting 0 to 8 'a's before each byte to escape places it at every position of an
        // eight-byte step, and at the start of the next.
        for (std::size_t before = 0; before < 9; ++before) {
            const std::string value = std::string(before, 'a') + special + std::string(12, 'b');
            values.insert(values.end(), {"", "", "", value, "", ""});
        }
    }
    const std::string extract = Extract("1099-R", k1099RKey, values);
    for (const bool showTins : {false, true}) {
        const std::string json = ReportJson(Check(extract), showTins);
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json);
        ASSERT_FALSE(parsed["errors"].empty());
        ASSERT_FALSE(parsed["notices"].empty());
        EXPECT_NE(json.find("\\u001f"), std::string::npos);
        EXPECT_NE(json.find("more bytes"), std::string::npos);
        // Re-dumping the parsed JSON with an indent of two and a final newline must give the same
        // bytes, so the writer matches that layout exactly.
        EXPECT_EQ(parsed.dump(2) + "\n", json);
    }
}

// Rows of many fields, errors and notices alike: each field's caption and code as its own.
TEST_F(ExtractReportTest, JsonRowsOfManyFieldsHaveTheirOwnCaptions) {
    std::set<std::size_t> all;
    for (std::size_t i = 0; i < 63; ++i) all.insert(i);
    // With all 63 W-2 fields selected and every value "-1", the rows come from many different
    // fields.
    const ExtractReport report =
        Check(Extract("W-2", Key(63, all), std::vector<std::string>(3 * 63, "-1")));
    ASSERT_GT(report.errors.size(), 3u);
    ASSERT_GT(report.notices.size(), 20u);
    const std::string json = ReportJson(report, false);
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json);
    EXPECT_EQ(parsed.dump(2) + "\n", json);
    const auto expectOwnCaptions = [](const nlohmann::ordered_json& rows, const auto& kept) {
        ASSERT_EQ(rows.size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // Each row must carry its own field's caption and code, not those of the row before.
            EXPECT_EQ(rows[i]["caption"], kept[i].caption) << i;
            EXPECT_EQ(rows[i]["code"], std::string(1, kept[i].code)) << i;
        }
    };
    expectOwnCaptions(parsed["errors"], report.errors);
    expectOwnCaptions(parsed["notices"], report.notices);
}

// A report of several megabytes reaches its sink in pieces that join to the same text.
TEST_F(ExtractReportTest, ALongJsonIsTheSameInPieces) {
    std::vector<std::string> values;
    for (int record = 0; record < 8000; ++record) {
        // Each record's Cost is negative and drops its sign, so there are 8000 notices, about one
        // per record.
        values.push_back(std::to_string(record));
        values.push_back("-" + std::to_string(record) + ".5");
    }
    const ExtractReport report = Check(Extract("1099-B", k1099BKey, values));
    ASSERT_EQ(report.notices.size(), 8000u);
    std::string json;
    std::size_t pieces = 0;
    WriteReportJson(report, false, [&](std::string_view piece) {
        ASSERT_FALSE(piece.empty());
        json += piece;
        ++pieces;
    });
    // The sink gets more than two non-empty pieces, which join to the single dump.
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(nlohmann::ordered_json::parse(json).dump(2) + "\n", json);
}

// The report holds its own copy of what it shows: it outlives the run and the extract.
TEST_F(ExtractReportTest, AReportOutlivesItsRunAndExtract) {
    const std::string extract = Extract("1099-R", k1099RKey,
                                        {"2", "123-45-6789", "13/1/2019", "x", "1e3", "7",  //
                                         "", "123-45-6789", "", "-5", "1", "2019"});
    std::optional<ExtractReport> report;
    std::string json;
    {
        MemoryFileSystem ownFiles;
        VerificationRun ownRun{ownFiles, store};
        ownFiles.files[kExtractFile] = extract;
        report = CheckExtract(ownRun, kExtractFile, ValueContext{}, feedback);
        json = ReportJson(*report, true);
        // The run loads another extract, then both go.
        ownFiles.files[kExtractFile] = std::string(extract.size(), '#');
        // A content of only '#' bytes may make the verify throw. That is ignored, since the test
        // only needs the run to load something else before it is destroyed.
        try {
            ownRun.Verify(kExtractFile, ValueContext{}, feedback, OutputPlan::Discard);
        } catch (const std::exception&) {
        }
    }
    // The run and its files are gone, yet the report still writes the same JSON.
    EXPECT_EQ(ReportJson(*report, true), json);
    const ExtractReport copy = *report;
    report.reset();
    // A copy stays complete after the report it was copied from is destroyed.
    EXPECT_EQ(ReportJson(copy, true), json);
    EXPECT_NE(json.find("\"value\": \"13/1/2019\""), std::string::npos);
    EXPECT_NE(json.find("\"kind\": \"duplicate-tin\""), std::string::npos);
}

}  // namespace
}  // namespace ql
