/*
 * Exercises VerificationRun end to end against in-memory fakes: the fixture puts an extract into a
 * MemoryFileSystem, runs Verify with a RecordingFeedback and turns a thrown Failure into its
 * message. A run checks the FORM line, the KEY line and the data markers in that order and fills
 * the field list model from the form and key. It then converts each record of selected values into
 * a comma-text import line, or rejects a value. Later groups check what a failed run leaves
 * behind, progress and cancellation, error sinks and observers, streaming into a pending import
 * file, conversion on several threads matching one thread, and saving.
 */
#include "extract/VerificationRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "Example1098E.h"
#include "Fakes.h"
#include "catalogue/uSchema.h"
#include "extract/CommaText.h"
#include "extract/FieldListModel.h"
#include "extract/ImportFile.h"
#include "extract/Template.h"

namespace ql {
namespace {

using ql::testing::kKey1098E;
using ql::testing::kKeyBits1098E;

using testing::MemoryFileSystem;
using testing::MemoryStore;
using testing::RecordingFeedback;

// Saving writes the import file beside this path, with 2019DM_ put before the file name.
const std::string kExtractFile = "/data/in/EXTRACT.txt";

// Puts end after every line, the last one included; the tests pass CR or LF alone to cover the
// other line endings.
std::string Lines(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += end;
    }
    return text;
}

// The 1098-E example: Name line 1, Taxpayer id and Box 1 selected, two records.
std::string Example1098E(std::string_view amount = "$1,234.50", std::string_view end = "\r\n") {
    // The six data lines make two records of the three selected fields. The second record's amount
    // is an empty line.
    return Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT", "123-45-6789",
                  std::string(amount), "SECOND RECIPIENT", "12-3456789", "", "{END DATA}"},
                 end);
}

// The 19-column import lines of the example. The TIN is reduced to its digits and column 10 holds
// the TIN type taken from the TIN's layout: 123-45-6789 gives SSN, 12-3456789 gives EIN. The
// amount loses its $ and comma, the empty selected amount becomes 0, and a value with a blank is
// quoted.
const std::string kExampleImportLines =
    "\"FIRST RECIPIENT\",,,,,,,,,,SSN,123456789,,,1234.50,,,,\r\n"
    "\"SECOND RECIPIENT\",,,,,,,,,,EIN,123456789,,,0,,,,\r\n";

// A string of count '0' characters with '1' at each listed position. For example, Bits(19, {10,
// 11}) selects 1098-E's TIN type and taxpayer id.
std::string Bits(std::size_t count, const std::set<std::size_t>& ones) {
    std::string bits(count, '0');
    for (const std::size_t i : ones) bits[i] = '1';
    return bits;
}

// Each test gets fresh fakes; fields refers to the field list model owned by the verifier, so it
// shows whatever the latest run put there.
class Verifier : public ::testing::Test {
protected:
    MemoryFileSystem files;
    MemoryStore store;
    RecordingFeedback feedback;
    VerificationRun verifier{files, store};
    const FieldListModel& fields = verifier.FieldList();

    // Loads and verifies; the failure message, or nothing on success.
    std::optional<std::string> Verify(const std::string& content,
                                      const std::string& extractFile = kExtractFile) {
        // The extract is placed in the fake file system under the given path just before the run,
        // so a later call with the same path replaces it.
        files.files[extractFile] = content;
        try {
            verifier.Verify(extractFile, ValueContext{}, feedback);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return std::nullopt;
    }

    // Copies the import bytes kept by the last run; they are empty when the run streamed or
    // discarded its output.
    std::string Output() const { return std::string(verifier.Output().Bytes()); }
};

// --- Acceptance rules -----------------------------------------------------------------

struct RuleCase {
    const char* name;
    std::string content;
    std::string reason;  // the message before "\r\n\r\nEXTRACT = "
};

class AcceptanceRules : public Verifier, public ::testing::WithParamInterface<RuleCase> {};

// In D5MarkersDecideTheCount, only the text between the markers counts and "\n\r" ends two lines.
// The data is A, an empty line, B and two more empty lines: five values, which is not a multiple
// of the three selected fields. The X after {End Data} is never read.
TEST_P(AcceptanceRules, FailsWithItsMessage) {
    const RuleCase& c = GetParam();
    // A rule failure puts the reason first and the EXTRACT line last; value errors use the reverse
    // order.
    EXPECT_EQ(Verify(c.content), c.reason + "\r\n\r\nEXTRACT = " + kExtractFile);
}

using namespace std::string_literals;

// Three data lines are exactly one record for the three fields the 1098-E key selects, so every
// case built on it fails earlier than the data check.
const std::string kData = Lines({"{BEGIN DATA}", "A", "B", "C", "{END DATA}"});
const std::string kForm = "FORM 1098-E\r\n";
const std::string kFormAndKey = kForm + kKey1098E + "\r\n";

// The cases show the order of checks. FORM must start the first byte of line one, followed by one
// blank and an offered name, matched regardless of case and reported in upper case. KEY must be
// line two, holding a count and then bits: a count that is no number or differs from the number of
// bits gives a checksum error, and one that fits the bits but not the form gives the form's own
// message. After that, the markers must each fill a line with BEGIN before END, at least one bit
// must be '1', and the data lines must divide by the selected count.
INSTANTIATE_TEST_SUITE_P(
    Extract, AcceptanceRules,
    ::testing::Values(
        RuleCase{"F1EmptyFile", "", "FORM segment not found."},
        RuleCase{"F1NulFirst", "\0"s + kFormAndKey + kData, "FORM segment not found."},
        RuleCase{"F1Utf8Bom", "\xEF\xBB\xBF" + kFormAndKey + kData, "FORM segment not found."},
        RuleCase{"F1Utf16Bom", "\xFF\xFE" + kFormAndKey + kData, "FORM segment not found."},
        RuleCase{"F1BlankBeforeForm", " " + kFormAndKey + kData, "FORM segment not found."},
        RuleCase{"F1TabAfterForm", "FORM\t1098-E\r\n" + kKey1098E + "\r\n" + kData,
                 "FORM segment not found."},
        RuleCase{"F1FormAlone", "FORM\r\n" + kKey1098E + "\r\n" + kData, "FORM segment not found."},
        RuleCase{"F2TwoBlanks", "FORM  W-2\r\n", "FORM  W-2 not found."},
        RuleCase{"F2EmptyName", "FORM \r\nKEY 000\r\n", "FORM  not found."},
        RuleCase{"F2UnknownName", "form w-3 \r\n", "FORM W-3 not found."},
        RuleCase{"F2FormNotOffered", "FORM Clients\r\n", "FORM CLIENTS not found."},
        RuleCase{"F2LongerName", "FORM 1098-EX\r\n", "FORM 1098-EX not found."},
        RuleCase{"K1OnlyFormLine", kForm, "KEY segment not found."},
        RuleCase{"K1OnlyFormLineWithoutEnd", "FORM 1098-E", "KEY segment not found."},
        RuleCase{"K1BlankBeforeKey", kForm + " " + kKey1098E + "\r\n" + kData,
                 "KEY segment not found."},
        RuleCase{"K1TabAfterKey", kForm + "KEY\t019" + kKeyBits1098E + "\r\n" + kData,
                 "KEY segment not found."},
        RuleCase{"K1KeyOnLine3", kForm + "\r\n" + kKey1098E + "\r\n" + kData,
                 "KEY segment not found."},
        RuleCase{"K2Short", kForm + "KEY 01\r\n" + kData, "Bad KEY segment."},
        RuleCase{"K2BlanksOnly", kForm + "KEY    \t\r\n" + kData, "Bad KEY segment."},
        RuleCase{"K3TooFewBits", kForm + "KEY 019100000000001001000\r\n" + kData,
                 "KEY segment checksum error."},
        RuleCase{"K3TrailingBlankInCount", kForm + "KEY 19 " + kKeyBits1098E + "\r\n" + kData,
                 "KEY segment checksum error."},
        RuleCase{"K3NotANumber", kForm + "KEY abc" + kKeyBits1098E + "\r\n" + kData,
                 "KEY segment checksum error."},
        RuleCase{"K3Negative", kForm + "KEY -19" + std::string(19, '1') + "\r\n" + kData,
                 "KEY segment checksum error."},
        RuleCase{"K4WrongFieldCount", kForm + "KEY 018100000000001001000\r\n" + kData,
                 "1098-E (2019) checksum error in KEY segment."},
        RuleCase{"D1Missing", kFormAndKey + "A\r\n{END DATA}\r\n", "{BEGIN DATA} not found."},
        RuleCase{"D1TrailingBlank", kFormAndKey + "{BEGIN DATA} \r\nA\r\nB\r\nC\r\n{END DATA}\r\n",
                 "{BEGIN DATA} not found."},
        RuleCase{"D1BeforeD2", kFormAndKey + "A\r\n", "{BEGIN DATA} not found."},
        RuleCase{"D2Missing", kFormAndKey + "{BEGIN DATA}\r\nA\r\nB\r\nC\r\n",
                 "{END DATA} not found."},
        RuleCase{"D2LeadingBlank", kFormAndKey + "{BEGIN DATA}\r\n {END DATA}\r\n",
                 "{END DATA} not found."},
        RuleCase{"D2EndMarkerCutShort", kFormAndKey + "{BEGIN DATA}\r\nA\r\nB\r\nC\r\n{END DAT",
                 "{END DATA} not found."},
        RuleCase{"D2EndMarkerNotAtLineStart",
                 kFormAndKey + "{BEGIN DATA}\r\nA\r\nB\r\n {END DATA}{END DATA}\r\n",
                 "{END DATA} not found."},
        RuleCase{"D3EndFirst", kFormAndKey + "{END DATA}\r\nA\r\n{BEGIN DATA}\r\n",
                 "{END DATA} precedes {BEGIN DATA}."},
        RuleCase{"D4AllZero", kForm + "KEY 019" + std::string(19, '0') + "\r\n" + kData,
                 "No fields selected?"},
        RuleCase{"D4OtherCharacters", kForm + "KEY 019" + std::string(19, '2') + "\r\n" + kData,
                 "No fields selected?"},
        RuleCase{"D3EndOnLineOne", "{END DATA}\r\n" + kData, "FORM segment not found."},
        RuleCase{"D5MarkersDecideTheCount",
                 kFormAndKey + "{begin data}\r\nA\n\rB\r\r\r\n{End Data}\r\nX\r\n",
                 "Field allocation error.\r\n\r\nTotal fields required per record = 3\r\n\r\n"
                 "is not an integral factor of\r\n\r\nTotal fields recorded in this extract = 5"},
        RuleCase{"D5FiveLinesForThree",
                 Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "FIRST RECIPIENT", "123-45-6789",
                        "$1,234.50", "SECOND RECIPIENT", "12-3456789", "{END DATA}"}),
                 "Field allocation error.\r\n\r\nTotal fields required per record = 3\r\n\r\n"
                 "is not an integral factor of\r\n\r\nTotal fields recorded in this extract = 5"}),
    [](const ::testing::TestParamInfo<RuleCase>& test) { return test.param.name; });

// --- Accepted variants ----------------------------------------------------------------

struct AcceptedCase {
    const char* name;
    std::string content;
    // How many records the accepted extract holds, as Output().Count() reports them.
    std::size_t records;
};

class AcceptedExtracts : public Verifier, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedExtracts, Verify) {
    EXPECT_EQ(Verify(GetParam().content), std::nullopt);
    EXPECT_EQ(verifier.Output().Count(), GetParam().records);
    EXPECT_EQ(verifier.FormName(), "1098-E");
}

// One record for the three selected 1098-E fields: a name, a nine-digit TIN and an amount.
const std::string kRecord = "NAME\r\n123456789\r\n5\r\n";

// Accepted variants show the tolerances. Trailing blanks and tabs after the FORM and KEY lines are
// ignored, and KEY and the markers match regardless of case. The count may carry a leading blank
// or be hexadecimal ($13 is 19), and any bit character other than '1' leaves a field unselected.
// Lines between KEY and {BEGIN DATA}, and after {END DATA}, are skipped. A marker counts only when
// it fills its line. A NUL ends the text, a lone CR or LF ends a line, and a line of blanks is an
// empty value.
INSTANTIATE_TEST_SUITE_P(
    Extract, AcceptedExtracts,
    ::testing::Values(
        AcceptedCase{
            "LowerCaseFormLine",
            "form 1098-e\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n" + kRecord + "{END DATA}\r\n", 1},
        AcceptedCase{
            "TrailingBlanksAndTabs",
            "FORM 1098-E \t\r\n" + kKey1098E + " \t \r\n{BEGIN DATA}\r\n" + kRecord + "{END DATA}",
            1},
        AcceptedCase{"LowerCaseKeyAndMarkers",
                     "FORM 1098-E\r\nkey 019" + kKeyBits1098E + "\r\n{begin data}\r\n" + kRecord +
                         "{End Data}\r\n",
                     1},
        AcceptedCase{
            "CountWithLeadingBlank",
            kForm + "KEY  19" + kKeyBits1098E + "\r\n{BEGIN DATA}\r\n" + kRecord + "{END DATA}\r\n",
            1},
        AcceptedCase{
            "HexadecimalCount",
            kForm + "KEY $13" + kKeyBits1098E + "\r\n{BEGIN DATA}\r\n" + kRecord + "{END DATA}\r\n",
            1},
        AcceptedCase{
            "OtherBitCharactersNotSelected",
            kForm + "KEY 0191xxxxxxxxxx1xx1xxxx\r\n{BEGIN DATA}\r\n" + kRecord + "{END DATA}\r\n",
            1},
        AcceptedCase{"LinesBeforeAndAfterIgnored",
                     kFormAndKey + "comment\r\n\r\n{BEGIN DATA}\r\n" + kRecord + kRecord +
                         "{END DATA}\r\nnot read\r\n{END DATA}\r\n",
                     2},
        AcceptedCase{"DataLineEqualToEndMarkerEndsSegment",
                     kFormAndKey + "{BEGIN DATA}\r\n" + kRecord + "{end DATA}\r\n" + kRecord +
                         "{END DATA}\r\n",
                     1},
        AcceptedCase{"NoRecords", kFormAndKey + "{BEGIN DATA}\r\n{END DATA}\r\n", 0},
        AcceptedCase{"NulEndsTheText",
                     kFormAndKey + "{BEGIN DATA}\r\n" + kRecord + "{END DATA}\r\n\0garbage"s, 1},
        AcceptedCase{"EndMarkerInsideALineIsData",
                     kForm + "KEY 019111" + std::string(16, '0') +
                         "\r\n{BEGIN DATA}\r\nx{END DATA}\r\n{END DATA}x\r\n{END DATA\r\n" +
                         "{END DATA}",
                     1},
        AcceptedCase{"LfCrAroundTheMarkers",
                     kFormAndKey + "{BEGIN DATA}\n\r123456789\n\r{END DATA}\n\r", 1},
        AcceptedCase{"EndMarkerDirectlyAfterALoneCr",
                     kFormAndKey + "{BEGIN DATA}\rA\r123456789\r5\r{END DATA}", 1},
        AcceptedCase{"OnlyBlanksIsAnEmptyValue",
                     kFormAndKey + "{BEGIN DATA}\r\n   \r\n\t\r\n \r\n{END DATA}\r\n", 1}),
    [](const ::testing::TestParamInfo<AcceptedCase>& test) { return test.param.name; });

// --- Conversion -----------------------------------------------------------------------

TEST_F(Verifier, WorkedExampleOf1098E) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    EXPECT_EQ(verifier.Output().Count(), 2u);
    EXPECT_EQ(Output(), kExampleImportLines);
    EXPECT_EQ(verifier.KeyBits(), kKeyBits1098E);
    // Column 10 is the TIN type column of 1098-E, the one the write-back fills.
    EXPECT_EQ(verifier.TinTypeFieldIndex(), 10);
    // Lines() holds only the six data lines between the markers after a run that gets as far as
    // the data.
    EXPECT_EQ(verifier.Lines().Count(), 6u);
    EXPECT_EQ(verifier.Lines().Line(0), "FIRST RECIPIENT");
    EXPECT_EQ(fields.SelectorText(), "1098-E");
    EXPECT_EQ(fields.SelectedPosition(), 7);
    std::vector<int> checked;
    for (int i = 0; i < fields.FieldItemCount(); ++i) {
        if (fields.Items()[i].checked) checked.push_back(i);
    }
    // The checked items are the key's '1' positions, the same three the template test builds its
    // captions from.
    EXPECT_EQ(checked, (std::vector<int>{0, 11, 14}));
    using Step = IVerificationFeedback::Step;
    // Each successful run reports reading, checking and converting, in that order.
    EXPECT_EQ(feedback.steps, (std::vector<Step>{Step::Reading, Step::Checking, Step::Converting}));
}

TEST_F(Verifier, LineEndVariantsGiveTheSameOutput) {
    for (const std::string_view end : {"\r\n", "\r", "\n"}) {
        // Streaming the size of the line ending identifies which variant failed.
        ASSERT_EQ(Verify(Example1098E("$1,234.50", end)), std::nullopt) << end.size();
        EXPECT_EQ(Output(), kExampleImportLines);
    }
}

TEST_F(Verifier, ValuesAreTrimmedOfBlanksAndTabs) {
    // Blanks and tabs around each value are trimmed, so the blank-only last amount converts like
    // an empty one, to 0.
    ASSERT_EQ(Verify(Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", " \tFIRST RECIPIENT\t ",
                            "  123-45-6789", "$1,234.50   ", "SECOND RECIPIENT", "12-3456789", "  ",
                            "{END DATA}"})),
              std::nullopt);
    EXPECT_EQ(Output(), kExampleImportLines);
}

TEST_F(Verifier, ValueErrorMessageOfTheExample) {
    // A value error starts with the EXTRACT line and then gives the record and field numbers,
    // counted from one. The field is numbered by its position among the selected fields, so Box 1,
    // the third selected, is Field # 3 even though its catalogue index is 14.
    EXPECT_EQ(Verify(Example1098E("12.3.4")),
              "EXTRACT = " + kExtractFile +
                  "\r\n\r\nRecord # 1, Field # 3\r\n"
                  "Destination field \"Box 1 - Student loan interest received\" maps to an "
                  "invalid currency value \"12.3.4\"");
    // The first record already fails, so no import line is kept.
    EXPECT_EQ(verifier.Output().Count(), 0u);
}

TEST_F(Verifier, ValueErrorQuotesTheLineAsRead) {
    // The quoted value is the line as read, with its blanks and tab, not the trimmed value that
    // was checked.
    const auto message = Verify(Example1098E("  $12.3.4\t"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->substr(message->find("maps ")),
              "maps to an invalid currency value \"  $12.3.4\t\"");
}

TEST_F(Verifier, ValueErrorNumbersRecordsAndPositionsFromOne) {
    // Third record's TIN (position 2, catalogue index 11) is bad.
    const std::string content =
        Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "A", "123456789", "1", "B", "123456789",
               "2", "C", "12345", "3", "D", "123456789", "4", "{END DATA}"});
    EXPECT_EQ(Verify(content), "EXTRACT = " + kExtractFile +
                                   "\r\n\r\nRecord # 3, Field # 2\r\n"
                                   "Destination field \"Taxpayer id\" maps to an invalid TIN "
                                   "\"12345\"");
    // Records 1 and 2 were converted before record 3 failed. Lines() still holds all four records'
    // 12 data lines.
    EXPECT_EQ(verifier.Output().Count(), 2u);
    EXPECT_EQ(verifier.Lines().Count(), 12u);  // the data lines
}

TEST_F(Verifier, UnselectedFieldsHoldTheirDefaults) {
    // 1099-MISC: all of Name line 1 only; amounts default to 0.00, TIN type to N/A.
    const std::string content =
        Lines({"FORM 1099-MISC", "KEY 040" + Bits(40, {0}), "{BEGIN DATA}", "ACME", "{END DATA}"});
    ASSERT_EQ(Verify(content), std::nullopt);
    std::vector<std::string> record(40);
    for (int i = 0; i < 40; ++i) {
        // The expected line uses each field's type default, with the one selected field replaced
        // by the supplied name.
        record[i] = std::string(FieldTypeDefault(fields.FieldItemTypeCode(i)));
    }
    record[0] = "ACME";
    EXPECT_EQ(Output(), JoinCommaText(record) + "\r\n");
    EXPECT_NE(Output().find(",N/A,"), std::string::npos);
    EXPECT_NE(Output().find(",0.00,"), std::string::npos);
}

TEST_F(Verifier, TinTypeWriteBack) {
    // 1098-E: TIN type (10) and taxpayer id (11) both selected.
    const std::string key = "KEY 019" + Bits(19, {10, 11});
    const std::string content = Lines({"FORM 1098-E", key, "{BEGIN DATA}", "2",
                                       "12-3456789",       // EIN replaces the given SSN type
                                       "1", "",            // empty TIN: N/A replaces EIN
                                       "2", "123456789",   // nine digits: type kept
                                       "", "123-45-6789",  // SSN
                                       "{END DATA}"});
    ASSERT_EQ(Verify(content), std::nullopt);
    // The TIN is always written as digits only. A hyphen after two digits forces EIN, one after
    // three gives SSN, an empty TIN forces N/A, and nine plain digits keep the supplied type;
    // unselected amounts hold 0.00.
    EXPECT_EQ(Output(),
              ",,,,,,,,,,EIN,123456789,,,0.00,,,,\r\n"
              ",,,,,,,,,,N/A,,,,0.00,,,,\r\n"
              ",,,,,,,,,,SSN,123456789,,,0.00,,,,\r\n"
              ",,,,,,,,,,SSN,123456789,,,0.00,,,,\r\n");
}

TEST_F(Verifier, FormWithoutTinTypeFieldGetsNoWriteBack) {
    // W-2C: index 19 "Incorrect SSN" (N), no T field.
    const std::string content = Lines(
        {"FORM W-2C", "KEY 098" + Bits(98, {19}), "{BEGIN DATA}", "12-3456789", "{END DATA}"});
    ASSERT_EQ(Verify(content), std::nullopt);
    // -1 means the form has no TIN type column, so nothing is written back.
    EXPECT_EQ(verifier.TinTypeFieldIndex(), -1);
    EXPECT_EQ(Output().find("EIN"), std::string::npos);
    // The EIN-shaped TIN is still reduced to its digits.
    EXPECT_NE(Output().find(",123456789,"), std::string::npos);
}

TEST_F(Verifier, ResetOutputRecordFillsDefaultsAndFindsTheTinTypeColumn) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);  // leaves the last record's values
    // Refills the output record with each field's default and looks up the TIN type column again.
    // The test shows this clears the last record's values: a text field becomes empty, the TIN
    // type N/A and a currency field 0.00.
    verifier.ResetOutputRecord();
    ASSERT_EQ(verifier.OutputRecord().size(), 19u);
    EXPECT_EQ(verifier.OutputRecord()[10], "N/A");
    EXPECT_EQ(verifier.OutputRecord()[14], "0.00");
    EXPECT_EQ(verifier.OutputRecord()[0], "");
    EXPECT_EQ(verifier.TinTypeFieldIndex(), 10);
}

TEST_F(Verifier, RecordsDoNotLeakIntoOneAnother) {
    // The second record supplies no amount and an empty TIN: its own defaults, not the
    // first record's values.
    const std::string key = "KEY 019" + Bits(19, {0, 11, 14, 15});
    // Record A's 12-3456789 sets EIN and its yes in field 15 is written as X. Record B must show
    // N/A and an empty field 15 again, and 0 for its empty amount, rather than A's values.
    const std::string content = Lines({"FORM 1098-E", key, "{BEGIN DATA}", "A", "12-3456789", "7",
                                       "yes", "B", "123456789", "", "", "{END DATA}"});
    ASSERT_EQ(Verify(content), std::nullopt);
    EXPECT_EQ(Output(),
              "A,,,,,,,,,,EIN,123456789,,,7,X,,,\r\n"
              "B,,,,,,,,,,N/A,123456789,,,0,,,,\r\n");
}

TEST_F(Verifier, SecondRunReplacesTheFirstRunsOutput) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    const std::string other =
        Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "THIRD", "", "1", "{END DATA}"});
    // A second extract converted by the same verifier replaces the first run's import lines
    // instead of adding to them.
    ASSERT_EQ(Verify(other, "/data/in/OTHER.txt"), std::nullopt);
    EXPECT_EQ(Output(), "THIRD,,,,,,,,,,N/A,,,,1,,,,\r\n");
}

// --- State after failures -------------------------------------------------------------

TEST_F(Verifier, FormFailureLeavesTheWindowAlone) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    // An unknown form fails before the field list is touched: the previous form, selector and
    // checks stay as they were.
    ASSERT_TRUE(Verify("FORM W-3\r\n"));
    EXPECT_EQ(verifier.FormName(), "1098-E");
    EXPECT_EQ(fields.SelectorText(), "1098-E");
    EXPECT_TRUE(fields.Items()[14].checked);
    // Lines() now holds the failing file's single line rather than the previous run's data lines.
    EXPECT_EQ(verifier.Lines().Count(), 1u);
}

TEST_F(Verifier, KeyFailureShowsTheFormWithoutMarks) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    // A bad key still loads the new form's 63 fields into the list, but with nothing checked, and
    // KeyBits keeps the previous run's value.
    ASSERT_TRUE(Verify("FORM W-2\r\nKEY 063\r\n"));
    EXPECT_EQ(verifier.FormName(), "W-2");
    EXPECT_EQ(fields.FieldItemCount(), 63);
    for (const auto& item : fields.Items()) EXPECT_FALSE(item.checked);
    EXPECT_EQ(verifier.KeyBits(), kKeyBits1098E);  // the previous run's bits
}

TEST_F(Verifier, DataFailureKeepsTheWholeFileAndThePreviousOutput) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    const std::string content = Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "A"});
    ASSERT_TRUE(Verify(content));
    // The key was read, so its checks are shown even though the data check failed.
    EXPECT_TRUE(fields.Items()[11].checked);
    // With no {END DATA}, Lines() keeps every line of the file: FORM, KEY, {BEGIN DATA} and A.
    EXPECT_EQ(verifier.Lines().Count(), 4u);
    // The failed run leaves the previous run's import lines in place.
    EXPECT_EQ(Output(), kExampleImportLines);
    EXPECT_EQ(feedback.Conversions(), 1);  // only the first run converted
}

// --- Progress, cancellation and collected value errors -----------------------------------

std::string ManyRecords(std::size_t records, std::size_t badEvery = 0) {
    // Builds records of a name, a nine-digit TIN and an amount. The amount is x, a rejected value,
    // in every badEvery-th record counting from one, or in none when badEvery is 0.
    std::string text = "FORM 1098-E\r\n" + kKey1098E + "\r\n{BEGIN DATA}\r\n";
    for (std::size_t i = 1; i <= records; ++i) {
        const bool bad = badEvery != 0 && i % badEvery == 0;
        text += "NAME\r\n123456789\r\n" + std::string(bad ? "x" : "1") + "\r\n";
    }
    return text + "{END DATA}\r\n";
}

TEST_F(Verifier, ReportsProgressAndStopsWhenAsked) {
    // The feedback asks to stop once progress reaches 4096. Progress comes at the start and then
    // every 4096 records, so the run stops after 4096 of the 10000 records, keeps those lines and
    // throws SilentAbort.
    feedback.stopAt = 4096;
    files.files[kExtractFile] = ManyRecords(10000);
    EXPECT_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback), SilentAbort);
    EXPECT_EQ(feedback.progress, (std::vector<std::size_t>{0, 4096}));
    EXPECT_EQ(feedback.total, 10000u);
    EXPECT_EQ(verifier.Output().Count(), 4096u);
}

TEST_F(Verifier, ReportsCompletion) {
    ASSERT_EQ(Verify(ManyRecords(5000)), std::nullopt);
    // The final report gives the record count even when it is not a multiple of 4096.
    EXPECT_EQ(feedback.progress, (std::vector<std::size_t>{0, 4096, 5000}));
}

TEST_F(Verifier, SinkCollectsEveryRejectedValueInOrder) {
    std::vector<std::string> reported;
    // With a sink set, every rejected value goes to the sink and the run continues, ending in
    // SilentAbort instead of the first value's Failure.
    verifier.SetValueErrorSink([&](const ValueError& error) {
        reported.push_back(ValueErrorPosition(error) + ": " + ValueErrorDescription(error));
    });
    const std::string content =
        Lines({"FORM 1098-E", kKey1098E, "{BEGIN DATA}", "A", "123", "x", "B", "123456789", "1",
               "C", "123456789", "$1.2.3", "{END DATA}"});
    files.files[kExtractFile] = content;
    EXPECT_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback), SilentAbort);
    EXPECT_EQ(reported,
              (std::vector<std::string>{
                  "Record # 1, Field # 2: Destination field \"Taxpayer id\" maps to an invalid "
                  "TIN \"123\"",
                  "Record # 1, Field # 3: Destination field \"Box 1 - Student loan interest "
                  "received\" maps to an invalid currency value \"x\"",
                  "Record # 3, Field # 3: Destination field \"Box 1 - Student loan interest "
                  "received\" maps to an invalid currency value \"$1.2.3\""}));
    // A record with any rejected value is left out, so only B's line remains.
    EXPECT_EQ(Output(), "B,,,,,,,,,,N/A,123456789,,,1,,,,\r\n");
}

TEST_F(Verifier, SinkWithoutErrorsConvertsNormally) {
    int calls = 0;
    verifier.SetValueErrorSink([&](const ValueError&) { ++calls; });
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Output(), kExampleImportLines);
}

// --- Streaming into the pending import file ------------------------------------------------

// The same import file whether the lines were kept in memory or streamed through the
// pending file, whatever the size; the pending file is gone once the run has ended.
TEST_F(Verifier, StreamedImportFileEqualsTheOneKeptInMemory) {
    const std::string bigExtractFile = "/data/in/BIG.txt";
    for (const std::size_t records : {0u, 2u, 300000u}) {
        files.files[bigExtractFile] = ManyRecords(records, 0);
        // First the baseline: pending files off, so the whole import file is kept in memory.
        files.pendingFiles = false;
        ASSERT_NO_THROW(verifier.Verify(bigExtractFile, ValueContext{}, feedback));
        const std::string inMemory(verifier.Output().Bytes());
        ASSERT_EQ(verifier.Output().Count(), records);

        // One thread; threads with small chunks; threads with chunks whose lines go to
        // the file without being buffered.
        for (const auto& [threads, chunk] : {std::pair{1u, 0u}, {2u, 0u}, {2u, 60000u}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, chunks of " + std::to_string(chunk));
            verifier.SetConversionThreads(threads, chunk);
            files.pendingFiles = true;
            files.pendingWrites = 0;
            ASSERT_NO_THROW(verifier.Verify(bigExtractFile, ValueContext{}, feedback));
            // With pending files allowed, the lines go to the pending file, and memory holds at
            // most two stream buffers of them.
            EXPECT_EQ(verifier.Output().HowKept(), OutputLines::Keeping::Streamed);
            EXPECT_EQ(verifier.Output().Count(), records);
            EXPECT_TRUE(verifier.Output().Bytes().size() <= OutputLines::kStreamBufferBytes * 2);
            verifier.SaveImportFile(feedback);
            // Saving turns the pending file into 2019DM_BIG.txt beside the extract, byte for byte
            // the in-memory result.
            EXPECT_EQ(files.files.at("/data/in/2019DM_BIG.txt"), inMemory) << records;
            EXPECT_TRUE(files.pending.empty());
            if (records == 300000u) {
                // Only the large extract overflows the buffer often enough to need several writes.
                EXPECT_GT(files.pendingWrites, 1u);  // written as it was made
            }
        }
        // Restores the default before the next size's in-memory baseline run.
        verifier.SetConversionThreads(0);
    }
}

TEST_F(Verifier, PendingImportFileIsDroppedOnFailureCancelAndDiscard) {
    files.pendingFiles = true;
    // Records 4 and 8 carry a rejected amount, so the run fails and must remove its pending file.
    files.files[kExtractFile] = ManyRecords(10, 4);
    EXPECT_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback), Failure);
    EXPECT_TRUE(files.pending.empty());

    // Stopping at progress 0 cancels at the first report, and the pending file goes as well.
    feedback.stopAt = 0;
    files.files[kExtractFile] = ManyRecords(10);
    EXPECT_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback), SilentAbort);
    EXPECT_TRUE(files.pending.empty());

    feedback.stopAt.reset();
    // A successful run leaves one pending file until it is saved or discarded; discarding writes
    // no import file but keeps the record count.
    ASSERT_NO_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback));
    EXPECT_EQ(files.pending.size(), 1u);
    verifier.DiscardPendingOutput();
    EXPECT_TRUE(files.pending.empty());
    EXPECT_EQ(verifier.Output().Count(), 10u);  // the summary still counts the records
    EXPECT_EQ(files.files.count("/data/in/2019DM_EXTRACT.txt"), 0u);
}

TEST_F(Verifier, ARunThatSavesNothingKeepsNothing) {
    files.pendingFiles = true;
    files.files[kExtractFile] = ManyRecords(5000);
    // OutputPlan::Discard keeps no bytes and opens no pending file, yet still counts all 5000
    // records.
    ASSERT_NO_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback, OutputPlan::Discard));
    EXPECT_EQ(verifier.Output().Count(), 5000u);
    EXPECT_TRUE(verifier.Output().Bytes().empty());
    EXPECT_TRUE(files.pending.empty());
    EXPECT_EQ(files.pendingWrites, 0u);
}

// --- Conversion on several threads --------------------------------------------------------

// What a run leaves that a user or the import file can see.
struct RunResult {
    // The Failure message, or "silent abort" when the run was cancelled or ended after collecting
    // errors.
    std::optional<std::string> failure;
    std::string output;
    std::size_t count = 0;
    std::vector<std::string> record;
    std::vector<std::string> errors;  // every rejected value, when they are all collected
    // The defaulted comparison compares every member, so two runs are equal only when failure,
    // bytes, count, last output record and errors all match.
    bool operator==(const RunResult&) const = default;
};

// How a run treats rejected values: the first fails the run, or every one goes to the
// sink (verify --all-errors), or to the sink while an observer watches the values too.
enum class Collect { FirstFails, AllErrors, AllErrorsObserved };

// Counts what it is told, and splits for threads, as the report's observer does.
class CountingObserver final : public IRecordObserver {
public:
    void BeginConversion(const ConversionStart&) override {}
    void Value(const ValueEvent& event) override { values += event.accepted ? 1 : 1000; }
    void EndRecord(const RecordEnd&) override { ++records; }
    // Each part starts from zero and Absorb adds it into this one; the static_cast holds because
    // every part comes from NewPart.
    std::unique_ptr<IRecordObserver> NewPart() const override {
        return std::make_unique<CountingObserver>();
    }
    void Absorb(IRecordObserver& part) override {
        auto& counted = static_cast<CountingObserver&>(part);
        // Zeroing the part's counts means a part absorbed twice adds nothing the second time.
        values += std::exchange(counted.values, 0);
        records += std::exchange(counted.records, 0);
    }
    std::size_t values = 0;
    std::size_t records = 0;
};

// Runs one extract with the given threads, chunk size, error handling and output plan, then
// gathers what the run left. A cancelled or error-collecting run ends in SilentAbort, recorded as
// "silent abort".
RunResult RunWith(VerificationRun& run, MemoryFileSystem& files, const std::string& content,
                  unsigned threads, std::size_t chunkRecords,
                  Collect collect = Collect::FirstFails, OutputPlan plan = OutputPlan::InMemory) {
    files.files[kExtractFile] = content;
    run.SetConversionThreads(threads, chunkRecords);
    RunResult result;
    CountingObserver observer;
    if (collect != Collect::FirstFails) {
        run.SetValueErrorSink([&result](const ValueError& error) {
            result.errors.push_back(ValueErrorPosition(error) + ": " +
                                    ValueErrorDescription(error));
        });
    }
    if (collect == Collect::AllErrorsObserved) run.SetRecordObserver(&observer);
    RecordingFeedback feedback;
    try {
        run.Verify(kExtractFile, ValueContext{}, feedback, plan);
    } catch (const Failure& failure) {
        result.failure = failure.what();
    } catch (const SilentAbort&) {
        result.failure = "silent abort";
    }
    // The sink captures result and the observer is a local, so both are unset before they go out
    // of scope and before the next run on the same verifier.
    run.SetValueErrorSink(nullptr);
    run.SetRecordObserver(nullptr);
    result.output = std::string(run.Output().Bytes());
    result.count = run.Output().Count();
    result.record = run.OutputRecord();
    if (collect == Collect::AllErrorsObserved) {
        // The observer's totals join the errors so the equality check covers them too.
        result.errors.push_back(std::to_string(observer.values) + " values, " +
                                std::to_string(observer.records) + " records");
    }
    return result;
}

// The same import file, count and rejected values in extract order as one thread
// converting record after record, however the records are cut into chunks, whether the
// first rejected value fails the run or every one is collected: the fixtures of every
// form the seeds hold, and large extracts with errors early, late and often.
TEST_F(Verifier, ConversionOnThreadsEqualsOneAfterTheOther) {
    // No rejected values, one in the next to last record, one in every seventh and one in every
    // three-thousandth.
    std::vector<std::string> extracts = {ManyRecords(50000), ManyRecords(50000, 49999),
                                         ManyRecords(50000, 7), ManyRecords(50000, 3000)};
    const std::filesystem::path seeds =
        std::filesystem::path(QL_SOURCE_DIR) / "fuzz/corpus/extract";
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        extracts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Four extracts are built above, so a fifth shows at least one seed was read.
    ASSERT_GT(extracts.size(), 4u) << "no seed extracts in " << seeds;
    for (const Collect collect :
         {Collect::FirstFails, Collect::AllErrors, Collect::AllErrorsObserved}) {
        for (const std::string& extract : extracts) {
            // The reference: one thread, chunk 0.
            const RunResult alone = RunWith(verifier, files, extract, 1, 0, collect);
            for (const auto& [threads, chunk] : {std::pair{2u, 1u}, {3u, 7u}, {2u, 1000u}}) {
                EXPECT_EQ(RunWith(verifier, files, extract, threads, chunk, collect), alone)
                    << threads << " threads, chunks of " << chunk << ", collect "
                    << static_cast<int>(collect) << ": " << extract.substr(0, 40);
            }
        }
    }
    // Collecting does collect: every third record of this one holds a rejected value.
    const RunResult collected =
        RunWith(verifier, files, ManyRecords(50000, 3), 2, 1000, Collect::AllErrors);
    // 50000 records with every third rejected give 16666 errors, all of them collected, and the
    // run still ends as a silent abort.
    EXPECT_GT(collected.errors.size(), 10000u);
    EXPECT_EQ(collected.failure, "silent abort");
}

// A 1098-E extract of every field whose records differ in every value, a rejected TIN in
// the middle of every `badEvery`-th record (none for 0), accepted values after it.
std::string EveryFieldRecords(std::size_t records, std::size_t badEvery) {
    const std::vector<std::string> fields = FormFields(*FindFormIndex("1098-E"));
    std::string text = "FORM 1098-E\r\nKEY 019" + std::string(fields.size(), '1') +
                       "\r\n{BEGIN DATA}\r\n";
    for (std::size_t i = 1; i <= records; ++i) {
        const bool bad = badEvery != 0 && i % badEvery == 0;
        const std::string n = std::to_string(i);
        for (const std::string& field : fields) {
            switch (field.front()) {
                case 'N': text += bad ? "12" : i % 2 == 0 ? "12-3456789" : "123-45-6789"; break;
                case 'T': text += i % 3 == 0 ? "" : "1"; break;
                case 'c': text += n + ".50"; break;
                case 'I': text += i % 2 == 0 ? "Y" : ""; break;
                case 'u': text += std::to_string(i % 100); break;
                default: text += "V" + n; break;
            }
            text += "\r\n";
        }
    }
    return text + "{END DATA}\r\n";
}

// A run that saves nothing converts in full only what it must (the other records are
// only checked), yet ends as one that keeps its lines: the same output record, count and
// failure, on one thread and on several; a record with a rejected value in its middle
// keeps the later values of the record before it.
TEST_F(Verifier, RunThatSavesNothingEndsAsOneThatKeepsItsLines) {
    // Extracts with no rejected value, one early, one late, one in the last record, every record
    // rejected, and the plain three-field records.
    const std::vector<std::string> extracts = {
        EveryFieldRecords(3000, 0), EveryFieldRecords(3000, 1000), EveryFieldRecords(3000, 2999),
        EveryFieldRecords(3000, 3000), EveryFieldRecords(5, 1), ManyRecords(5000, 4999)};
    for (const std::string& extract : extracts) {
        for (const auto& [threads, chunk] : {std::pair{1u, 0u}, {2u, 1u}, {2u, 7u}, {3u, 1000u}}) {
            const RunResult kept = RunWith(verifier, files, extract, threads, chunk);
            const RunResult counted = RunWith(verifier, files, extract, threads, chunk,
                                              Collect::FirstFails, OutputPlan::Discard);
            EXPECT_EQ(counted.failure, kept.failure) << threads << " threads, chunks of " << chunk;
            EXPECT_EQ(counted.count, kept.count);
            EXPECT_EQ(counted.record, kept.record) << threads << " threads, chunks of " << chunk;
            // A discarding run keeps no import bytes, yet its last output record matches the kept
            // run's.
            EXPECT_EQ(counted.output, "");
        }
    }
    // The records differ: the output record tells which one was converted last.
    const RunResult failed = RunWith(verifier, files, EveryFieldRecords(3000, 1000), 1, 0);
    ASSERT_TRUE(failed.failure.has_value());
    // Field # 12 is the twelfth selected position, catalogue index 11, the TIN.
    EXPECT_NE(failed.failure->find("Record # 1000, Field # 12"), std::string::npos);
    EXPECT_EQ(failed.record[0], "V1000");
    // Position 0 was filled from record 1000 before the rejected TIN, while position 12, after it,
    // still holds record 999's value.
    EXPECT_EQ(failed.record[12], "V999");
}

// Values of 64 KiB and more, kept as supplied, copied or replaced by a TIN's write-back,
// give the import lines that short values of the same kinds give, on one thread and on
// several.
TEST_F(Verifier, LongValuesGiveTheSameLinesAsShortOnes) {
    const std::string name = "Long \"name\", " + std::string(70000, 'n');
    const std::string tinType = std::string(70000, 'q');
    const std::string amount = "0." + std::string(70000, '0') + "1";
    // The key selects name, TIN type, TIN and Box 1. The 70000-character type q is replaced by EIN
    // because of the hyphenated TIN, and the name with quotes and a comma needs quoting in comma
    // text.
    const std::string extract =
        "FORM 1098-E\r\nKEY 0191000000000110010000\r\n{BEGIN DATA}\r\n" + name + "\r\n" +
        tinType + "\r\n12-3456789\r\n5\r\nB\r\n1\r\n\r\n" + amount +
        "\r\nC\r\n\r\n123456789\r\n1.00\r\n{END DATA}\r\n";
    const auto line = [](const std::string& first, const std::string& type, const std::string& tin,
                         const std::string& box1) {
        std::vector<std::string> record(19);
        record[0] = first;
        record[10] = type;
        record[11] = tin;
        record[14] = box1;
        return JoinCommaText(record) + "\r\n";
    };
    const std::string expected = line(name, "EIN", "123456789", "5") +
                                 line("B", "N/A", "", amount) +
                                 line("C", "N/A", "123456789", "1.00");
    for (const auto& [threads, chunk] : {std::pair{1u, 0u}, {2u, 1u}}) {
        const RunResult result = RunWith(verifier, files, extract, threads, chunk);
        EXPECT_EQ(result.failure, std::nullopt);
        EXPECT_EQ(result.count, 3u);
        // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing the 70000-character
        // values.
        EXPECT_TRUE(result.output == expected) << threads << " threads";
    }
}

TEST_F(Verifier, ConversionOnThreadsReportsProgressAndStopsWhenAsked) {
    // With two threads and chunks of 1000, progress comes after each chunk rather than every 4096
    // records, so the stop at 3000 keeps exactly three chunks.
    verifier.SetConversionThreads(2, 1000);
    feedback.stopAt = 3000;
    files.files[kExtractFile] = ManyRecords(10000);
    EXPECT_THROW(verifier.Verify(kExtractFile, ValueContext{}, feedback), SilentAbort);
    EXPECT_EQ(feedback.progress, (std::vector<std::size_t>{0, 1000, 2000, 3000}));
    EXPECT_EQ(verifier.Output().Count(), 3000u);
}

// --- Saving -----------------------------------------------------------------------------

TEST_F(Verifier, SaveWritesTheImportFileBesideTheExtract) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    verifier.SaveImportFile(feedback);
    // The import file name is the extract's name with 2019DM_ before it, in the same folder.
    EXPECT_EQ(files.files.at("/data/in/2019DM_EXTRACT.txt"), kExampleImportLines);
    // The store records the extract's folder, with its trailing separator.
    EXPECT_EQ(store.textDirectory, "/data/in/");
    ASSERT_EQ(feedback.instructions.size(), 1u);
    EXPECT_EQ(feedback.instructions[0].first, "Data Extract Import Instructions");
    // The instructions shown are the ones built for the import target and form.
    EXPECT_EQ(feedback.instructions[0].second,
              BuildImportInstructions(ImportTargetFor(kExtractFile, "/"), "1098-E"));
}

TEST_F(Verifier, SaveForABareFileName) {
    ASSERT_EQ(Verify(Example1098E(), "EXTRACT.txt"), std::nullopt);
    verifier.SaveImportFile(feedback);
    // A bare file name gives a bare import name and an empty folder, which the instructions show
    // as an empty FOLDER line.
    EXPECT_EQ(files.files.at("2019DM_EXTRACT.txt"), kExampleImportLines);
    EXPECT_EQ(store.textDirectory, "");
    EXPECT_NE(feedback.instructions.at(0).second.find("FOLDER:  \r\n"), std::string::npos);
}

TEST_F(Verifier, SaveWithoutRecordsWritesAnEmptyFile) {
    ASSERT_EQ(Verify(kFormAndKey + "{BEGIN DATA}\r\n{END DATA}\r\n"), std::nullopt);
    files.files["/data/in/2019DM_EXTRACT.txt"] = "old content";
    verifier.SaveImportFile(feedback);
    // A run without records still writes the file, replacing any older content with nothing.
    EXPECT_EQ(files.files.at("/data/in/2019DM_EXTRACT.txt"), "");
    EXPECT_EQ(feedback.instructions.size(), 1u);
}

TEST_F(Verifier, FailedWriteStopsBeforeTheStoreAndTheInstructions) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    files.writeFailure = "Stream write error";
    EXPECT_THROW(verifier.SaveImportFile(feedback), Failure);
    // A failed write throws before the store is touched, so no text directory is recorded and no
    // instructions are shown.
    EXPECT_FALSE(store.textDirectory);
    EXPECT_TRUE(feedback.instructions.empty());
}

TEST_F(Verifier, FailedStoreKeepsTheImportFileAndShowsNoInstructions) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    store.failure = "Failed to set data for 'TextDirectory'";
    try {
        verifier.SaveImportFile(feedback);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Failed to set data for 'TextDirectory'");
    }
    // The store fails after the write, so the import file stays but no instructions are shown.
    EXPECT_EQ(files.files.at("/data/in/2019DM_EXTRACT.txt"), kExampleImportLines);
    EXPECT_TRUE(feedback.instructions.empty());
}

TEST_F(Verifier, MissingExtractFileFailsToLoad) {
    ASSERT_EQ(Verify(Example1098E()), std::nullopt);
    EXPECT_THROW(verifier.Verify("/nowhere/X.txt", ValueContext{}, feedback), Failure);
    // A file that cannot be read also clears the lines kept from the previous run.
    EXPECT_TRUE(verifier.Lines().Empty());
}

// --- Templates fed back -------------------------------------------------------------------

std::string SavedTemplate(const std::string& form, const std::set<int>& checked) {
    // Builds the template the way a user would save it: captions from the field list model of the
    // chosen form, joined with CR LF and naming this platform's executable.
    FieldListModel model;
    model.SetFormSelectorText(form);
    model.LoadFieldList();
    std::vector<TemplateItem> items;
    for (int i = 0; i < model.FieldItemCount(); ++i) {
        items.push_back({model.FieldItemCaption(i), checked.count(i) != 0});
    }
    return JoinLinesCrLf(BuildTemplate(form, items, DesktopExecutableName()));
}

TEST_F(Verifier, TemplateOfTextFieldsVerifiesAsOneRecordOfCaptions) {
    // A saved template is itself a valid extract: its checked captions form one record whose
    // values are the captions themselves.
    ASSERT_EQ(Verify(SavedTemplate("W-2", {1, 3, 6, 8})), std::nullopt);
    ASSERT_EQ(verifier.Output().Count(), 1u);
    EXPECT_TRUE(
        Output().starts_with(",\"First name\",,\"Last name\",,,\"Street address line 1\","
                             ",City,"));
}

TEST_F(Verifier, TemplateWithACurrencyFieldFailsOnItsCaption) {
    // The caption Wages, fed back as a value of the currency field at catalogue index 19, is
    // rejected; it is the second selected field, hence Field # 2.
    const auto message = Verify(SavedTemplate("W-2", {1, 19}));
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("Record # 1, Field # 2\r\nDestination field \"Wages\" maps to an "
                            "invalid currency value \"Wages\""),
              std::string::npos);
}

}  // namespace
}  // namespace ql
