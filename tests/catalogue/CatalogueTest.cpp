// The form table and the field catalogue: counts, shared blocks, rule-built runs and the
// format rules that every entry keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "catalogue/uSchema.h"

namespace ql {
namespace {

using Entries = std::vector<std::string>;

// One expected row of the form table. It is also the parameter of the EveryForm suite, which
// prints it by name through PrintTo.
struct FormRow {
    int index;
    std::string_view name;
    std::size_t fieldCount;
};

constexpr FormRow kFormTable[] = {
    {0, "Clients", 135},  {1, "Sponsors", 15},   {2, "ALE Group", 6},  {3, "1094", 72},
    {4, "1095-B", 39},    {5, "1095-B CI", 22},  {6, "1095-C", 65},    {7, "1095-C CI", 22},
    {8, "1098", 41},      {9, "1098-C", 32},     {10, "1098-E", 19},   {11, "1098-T", 26},
    {12, "1099-A", 23},   {13, "1099-B", 49},    {14, "1099-C", 26},   {15, "1099-CAP", 21},
    {16, "1099-DIV", 40}, {17, "1099-G", 32},    {18, "1099-INT", 38}, {19, "1099-K", 44},
    {20, "1099-LTC", 32}, {21, "1099-MISC", 40}, {22, "1099-OID", 36}, {23, "1099-PATR", 31},
    {24, "1099-Q", 27},   {25, "1099-R", 48},    {26, "1099-S", 26},   {27, "1099-SA", 24},
    {28, "3921", 26},     {29, "3922", 25},      {30, "5498", 41},     {31, "5498-ESA", 19},
    {32, "5498-SA", 25},  {33, "W-2", 63},       {34, "W-2C", 98},     {35, "W-2G", 32},
};

void PrintTo(const FormRow& row, std::ostream* os) {
    *os << '"' << row.name << '"';
}

// A name that is not found fails the running test but yields an empty list, so the caller's own
// size or index assertions report the rest.
Entries Fields(std::string_view formName) {
    const auto index = FindFormIndex(formName);
    EXPECT_TRUE(index.has_value()) << formName;
    return index ? FormFields(*index) : Entries{};
}

// Every entry is its type code byte followed by the caption. EntriesAreWellFormed checks that
// entries are at least 5 bytes, so front() has a byte to read.
char CodeOf(const std::string& entry) {
    return entry.front();
}
std::string CaptionOf(const std::string& entry) {
    return entry.substr(1);
}

// ---- Form table ----

TEST(FormTable, NamesAndFieldCountsByIndex) {
    // Asserted first, so the loop never indexes FormNames beyond its size.
    ASSERT_EQ(FormNames.size(), 36u);
    for (const FormRow& row : kFormTable) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FormNames[row.index], row.name);
        EXPECT_EQ(FormFields(row.index).size(), row.fieldCount);
        EXPECT_EQ(FindFormIndex(row.name), row.index);
    }
}

TEST(FormTable, TotalsOverAllAndOfferedForms) {
    std::size_t all = 0;
    std::size_t offered = 0;
    for (int index = 0; index < kFormCount; ++index) {
        const std::size_t count = FormFields(index).size();
        all += count;
        if (index >= kFirstOfferedForm) offered += count;
    }
    EXPECT_EQ(all, 1360u);
    // Offered forms are those from kFirstOfferedForm on. 1360 minus the 135 + 15 + 6 entries of
    // Clients, Sponsors and ALE Group gives 1204. 36 forms minus those three gives 33.
    EXPECT_EQ(offered, 1204u);
    EXPECT_EQ(kOfferedFormCount, 33);
}

TEST(FormTable, OfferedNamesRunFrom1094ToW2g) {
    EXPECT_EQ(FormNames[kFirstOfferedForm], "1094");
    EXPECT_EQ(FormNames[kFormCount - 1], "W-2G");
    for (std::string_view hidden : {"Clients", "Sponsors", "ALE Group"}) {
        EXPECT_LT(*FindFormIndex(hidden), kFirstOfferedForm) << hidden;
    }
}

std::string Upper(std::string_view s) {
    std::string result(s);
    for (char& ch : result) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return result;
}

// The selector finds a form by prefix, ignoring case: the first offered name that begins
// with an offered name must be that name itself.
TEST(FormTable, NoOfferedNameIsPrecededByALongerNameStartingWithIt) {
    // For example "1095-B" (index 4) stands before "1095-B CI" (index 5), and "W-2" before "W-2C"
    // and "W-2G". If the longer name came first, a search for the shorter one would stop at it.
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        const std::string name = Upper(FormNames[index]);
        for (int earlier = kFirstOfferedForm; earlier < index; ++earlier) {
            EXPECT_FALSE(Upper(FormNames[earlier]).starts_with(name))
                << FormNames[earlier] << " before " << FormNames[index];
        }
    }
}

TEST(FindFormIndex, MatchesExactNamesOnly) {
    // Matching is exact and case-sensitive. "1099" is not taken as a prefix, the trailing blank in
    // "W-2 " is not trimmed, and hidden forms such as "Clients" are found too.
    const std::pair<std::string_view, std::optional<int>> cases[] = {
        {"1099-MISC", 21},
        {"W-2G", 35},
        {"Clients", 0},
        {"ALE GROUP", std::nullopt},
        {"CLIENTS", std::nullopt},
        {"1099-misc", std::nullopt},
        {"1099", std::nullopt},
        {"W-2 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(FindFormIndex(name), expected) << '"' << name << '"';
    }
}

// ---- Every entry against the flat listing ----

// The fixture lists every entry of every form, one per line:
// form index, form name, catalogue index, type code, caption, separated by tabs.
std::vector<Entries> ReadFlatCatalogue() {
    // QL_FIXTURES_DIR is pasted to the literal path. Binary mode does no line-end translation, so
    // each cell is compared byte for byte.
    std::ifstream in(QL_FIXTURES_DIR "/catalogue/field-catalogue.tsv", std::ios::binary);
    EXPECT_TRUE(in.is_open());
    // One list per form, filled by the form index in the first cell. The at() calls below throw on
    // an index outside the table.
    std::vector<Entries> lists(kFormCount);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;) {
            cells.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // The text after the last tab is the caption cell.
        cells.push_back(line.substr(start));
        EXPECT_EQ(cells.size(), 5u) << line;
        // A malformed line has already been reported above and is skipped, so the indexing below
        // needs five cells.
        if (cells.size() != 5u) continue;
        const int form = std::stoi(cells[0]);
        EXPECT_EQ(FormNames.at(form), cells[1]);
        // The third cell must equal the zero-based position the entry takes in its form, so the
        // fixture must list each form's entries in order.
        EXPECT_EQ(std::to_string(lists.at(form).size()), cells[2]) << line;
        // Rebuilt as code plus caption, the same shape FormFields returns.
        lists[form].push_back(cells[3] + cells[4]);
    }
    return lists;
}

TEST(FlatCatalogue, EveryListMatchesEntryForEntry) {
    const std::vector<Entries> expected = ReadFlatCatalogue();
    for (int index = 0; index < kFormCount; ++index) {
        EXPECT_EQ(FormFields(index), expected[index]) << FormNames[index];
    }
}

// ---- GetFormFields contract ----

TEST(GetFormFields, IndicesAbove35YieldNothing) {
    // GetFormFields takes a byte, so 36 to 255 are its out-of-range indices.
    for (int index : {36, 37, 100, 255}) {
        Entries list;
        GetFormFields(static_cast<std::uint8_t>(index), list);
        EXPECT_TRUE(list.empty()) << index;
    }
    // 256 and 259 would name forms 0 and 3 if cut to eight bits. Empty results show that
    // FormFields checks the full int.
    for (int index : {-1, 36, 256, 259}) {
        EXPECT_TRUE(FormFields(index).empty()) << index;
    }
}

TEST(GetFormFields, AppendsToTheCallersListAndRepeatsItself) {
    Entries list = {"keep"};
    GetFormFields(10, list);
    GetFormFields(10, list);
    // Form 10 (1098-E) has 19 entries. Two calls append 38 entries after the caller's one, so
    // GetFormFields never clears the list.
    ASSERT_EQ(list.size(), 1u + 2 * 19);
    EXPECT_EQ(list.front(), "keep");
    EXPECT_EQ(Entries(list.begin() + 1, list.begin() + 20), FormFields(10));
    EXPECT_EQ(Entries(list.begin() + 20, list.end()), FormFields(10));
}

TEST(GetFormFields, CiListsOf1095BAnd1095CAreIdentical) {
    const Entries list = Fields("1095-B CI");
    EXPECT_EQ(list, Fields("1095-C CI"));
    ASSERT_EQ(list.size(), 22u);
    EXPECT_EQ(list.back(), "$Client ID");
    // Under the closing block, index 20 of a 22-entry list would be "$E-Mail address". This shows
    // the CI lists end with "$Client ID" in another way.
    EXPECT_NE(list[20], "$E-Mail address");
}

// ---- Type codes ----

struct CodeRow {
    // Entries carrying the code over all forms, then over offered forms only, then the number of
    // forms using it.
    char code;
    int all;
    int offered;
    int formCount;
    // Entries per form, where the forms are named one by one.
    std::map<std::string_view, int> perForm;
};

const CodeRow kCodeTable[] = {
    {'$', 676, 531, 36, {}},
    {'c', 267, 267, 29, {}},
    {'I', 222, 218, 35, {}},
    {'w', 31, 30, 5, {{"ALE Group", 1}, {"1094", 27}, {"1098", 1}, {"1099-CAP", 1}, {"1099-K", 1}}},
    {'N', 28, 27, 28, {}},
    {'u', 28, 28, 28, {}},
    {'T', 27, 26, 27, {}},
    {'d', 15, 15, 8, {}},
    {'h', 13, 13, 1, {{"1095-C", 13}}},
    {'o', 13, 13, 1, {{"1095-C", 13}}},
    {'n', 8, 7, 8, {}},
    {'C', 7, 7, 3, {{"1099-B", 5}, {"1099-OID", 1}, {"1099-Q", 1}}},
    {'#', 6, 6, 4, {{"1098", 2}, {"1099-R", 2}, {"3921", 1}, {"3922", 1}}},
    {'D',
     6,
     6,
     6,
     {{"1098-C", 1}, {"1099-A", 1}, {"1099-C", 1}, {"1099-CAP", 1}, {"1099-S", 1}, {"W-2G", 1}}},
    {'b', 3, 3, 3, {{"1095-B", 1}, {"1095-B CI", 1}, {"1095-C CI", 1}}},
    {'y', 2, 2, 2, {{"1099-R", 1}, {"5498", 1}}},
    {'9', 1, 0, 1, {{"Sponsors", 1}}},
    {'E', 1, 1, 1, {{"1099-C", 1}}},
    {'O', 1, 1, 1, {{"1095-B", 1}}},
    {'Y', 1, 1, 1, {{"W-2C", 1}}},
    {'e', 1, 0, 1, {{"Clients", 1}}},
    {'g', 1, 1, 1, {{"W-2G", 1}}},
    {'k', 1, 0, 1, {{"Clients", 1}}},
    {'p', 1, 1, 1, {{"1095-C", 1}}},
};

TEST(TypeCodes, CountsPerCodeOverAllAndOfferedForms) {
    std::map<char, std::map<std::string_view, int>> perCodePerForm;
    std::map<char, int> offered;
    for (int index = 0; index < kFormCount; ++index) {
        for (const std::string& entry : FormFields(index)) {
            ++perCodePerForm[CodeOf(entry)][FormNames[index]];
            if (index >= kFirstOfferedForm) ++offered[CodeOf(entry)];
        }
    }
    // A code missing from the table makes the sizes differ. A table code missing from the
    // catalogue shows up below as an empty map with formCount 0.
    EXPECT_EQ(perCodePerForm.size(), std::size(kCodeTable));
    for (const CodeRow& row : kCodeTable) {
        SCOPED_TRACE(std::string("code ") + row.code);
        const auto& forms = perCodePerForm[row.code];
        int all = 0;
        for (const auto& [form, count] : forms) all += count;
        EXPECT_EQ(all, row.all);
        EXPECT_EQ(offered[row.code], row.offered);
        EXPECT_EQ(static_cast<int>(forms.size()), row.formCount);
        // Where forms are named, the map must match exactly: no form may be missing or extra.
        if (!row.perForm.empty()) {
            EXPECT_EQ(forms, row.perForm);
        }
    }
}

TEST(TypeCodes, OfferedListsUse21Codes) {
    std::set<char> codes;
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        for (const std::string& entry : FormFields(index)) codes.insert(CodeOf(entry));
    }
    // 21 = the 24 table codes minus 'e', 'k' and '9', whose offered counts are 0.
    EXPECT_EQ(codes.size(), 21u);
    for (char hiddenOnly : {'e', 'k', '9'}) EXPECT_FALSE(codes.contains(hiddenOnly)) << hiddenOnly;
}

// ---- Shared blocks ----

const Entries kNameAndAddressBlock = {
    "$Name line 1", "$Name line 2", "$Street address line 1", "$Street address line 2", "$City",
    "$State",       "$Zip code",
};

const Entries kRecipientBlock = [] {
    // The recipient block is the 7 name-and-address entries followed by 7 more, 14 in all.
    Entries block = kNameAndAddressBlock;
    for (const char* entry : {"uUSPS Delivery Point", "IForeign address indicator",
                              "$Foreign city, province, postal code", "TTIN Type", "NTaxpayer id",
                              "$Name control", "$Account number"}) {
        block.emplace_back(entry);
    }
    return block;
}();

const Entries kClosingBlock = {"IDo not print indicator", "$E-Mail address", "$Client ID"};

const Entries kCoverageMonthBlock = {
    "IJAN-DEC coverage", "IJAN coverage", "IFEB coverage", "IMAR coverage", "IAPR coverage",
    "IMAY coverage",     "IJUN coverage", "IJUL coverage", "IAUG coverage", "ISEP coverage",
    "IOCT coverage",     "INOV coverage", "IDEC coverage",
};

const Entries kTwoStateBlock = {"$State 1", "cState 1 tax withheld", "$State 2",
                                "cState 2 tax withheld"};

using Placement = std::set<std::pair<std::string_view, std::size_t>>;  // form, first index

// Reports every position where the block starts, in every form. Overlapping or repeated
// occurrences each count, so a stray copy fails the equality.
Placement FindBlock(const Entries& block) {
    Placement found;
    for (int index = 0; index < kFormCount; ++index) {
        const Entries list = FormFields(index);
        for (auto at = list.begin(); at != list.end(); ++at) {
            // Checks the remaining length first, so std::equal never reads past the end of the
            // list.
            if (static_cast<std::size_t>(list.end() - at) >= block.size() &&
                std::equal(block.begin(), block.end(), at)) {
                found.emplace(FormNames[index], at - list.begin());
            }
        }
    }
    return found;
}

const std::vector<std::string_view> kRecipientForms = {
    "1098-E",   "1099-A",  "1099-B",    "1099-C",   "1099-CAP",  "1099-DIV", "1099-G",
    "1099-INT", "1099-K",  "1099-MISC", "1099-OID", "1099-PATR", "1099-Q",   "1099-R",
    "1099-S",   "1099-SA", "3921",      "3922",     "5498",      "5498-ESA", "5498-SA",
};

Placement AtStartOf(const std::vector<std::string_view>& forms) {
    Placement placement;
    for (std::string_view form : forms) placement.emplace(form, 0);
    return placement;
}

TEST(SharedBlocks, RecipientBlockStartsTheListedForms) {
    EXPECT_EQ(FindBlock(kRecipientBlock), AtStartOf(kRecipientForms));
}

TEST(SharedBlocks, NameAndAddressBlockStandsWhereListed) {
    // The name-and-address block opens the recipient block, so each recipient form has it at 0.
    // Clients has it at 1 and Sponsors at 2, after their leading entries.
    Placement expected = AtStartOf(kRecipientForms);
    expected.insert(
        {{"Clients", 1}, {"Sponsors", 2}, {"1098", 0}, {"1098-C", 0}, {"1098-T", 0}, {"W-2G", 0}});
    EXPECT_EQ(FindBlock(kNameAndAddressBlock), expected);
}

TEST(SharedBlocks, ClosingBlockEndsTheListedForms) {
    const Placement expected = {
        {"1095-B", 36},   {"1095-C", 62},    {"1098", 38},   {"1098-E", 16},   {"1098-T", 23},
        {"1099-A", 20},   {"1099-B", 46},    {"1099-C", 23}, {"1099-CAP", 18}, {"1099-DIV", 37},
        {"1099-G", 29},   {"1099-INT", 35},  {"1099-K", 41}, {"1099-LTC", 29}, {"1099-MISC", 37},
        {"1099-OID", 33}, {"1099-PATR", 28}, {"1099-Q", 24}, {"1099-R", 45},   {"1099-S", 23},
        {"1099-SA", 21},  {"3921", 23},      {"3922", 22},   {"5498", 38},     {"5498-ESA", 16},
        {"5498-SA", 22},
    };
    EXPECT_EQ(FindBlock(kClosingBlock), expected);
    for (const auto& [form, first] : expected) {
        // The block must be the last three entries: for 1098-E, 16 + 3 = 19, its full count.
        EXPECT_EQ(first + kClosingBlock.size(), Fields(form).size()) << form;
    }
}

TEST(SharedBlocks, CoverageMonthBlockStandsWhereListed) {
    // In 1095-B the 13 months run from 23 to 35, and the closing block starts at 36 = 23 + 13.
    const Placement expected = {{"1095-B", 23}, {"1095-B CI", 8}, {"1095-C CI", 8}};
    EXPECT_EQ(FindBlock(kCoverageMonthBlock), expected);
}

TEST(SharedBlocks, TwoStateBlockStandsWhereListedJustBeforeTheClosingBlock) {
    const Placement expected = {{"1099-B", 42},   {"1099-DIV", 33}, {"1099-G", 25},
                                {"1099-INT", 31}, {"1099-K", 37},   {"1099-OID", 29}};
    EXPECT_EQ(FindBlock(kTwoStateBlock), expected);
    for (const auto& [form, first] : expected) {
        // For 1099-B, 42 + 4 + 3 = 49, so the two states end just before the closing block.
        EXPECT_EQ(first + kTwoStateBlock.size() + kClosingBlock.size(), Fields(form).size())
            << form;
    }
}

// ---- Rule-built runs ----

TEST(RuleBuiltRuns, ClientStatePairs) {
    const Entries list = Fields("Clients");
    // 135 = 35 entries before the run + 50 states × 2.
    ASSERT_EQ(list.size(), 135u);
    for (int n = 1; n <= 50; ++n) {
        const std::string state = "$State #" + std::to_string(n);
        // State n stands at 33 + 2n and its ID right after it: state 1 is at 35 and 36, state 50
        // at 133 and 134.
        EXPECT_EQ(list[33 + 2 * n], state);
        EXPECT_EQ(list[34 + 2 * n], state + " ID");
    }
    EXPECT_EQ(list[34], "$ACA Contact Telephone (XXX-XXX-XXXX)");
    EXPECT_EQ(list[51], "$State #9");
    EXPECT_EQ(list[53], "$State #10");
    EXPECT_EQ(list[134], "$State #50 ID");
}

const std::vector<std::string> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

struct PeriodRun {
    std::string_view form;
    std::size_t first;
    // Each member is a type code followed by a caption suffix that begins with a blank.
    std::string wholeYear;             // empty: months only
    std::vector<std::string> members;  // code followed by the caption's suffix
};

TEST(RuleBuiltRuns, PeriodGroupsAndMonthPayments) {
    // Run lengths are periods × members. For 1094, 13 × 5 = 65 entries from index 7 end at 71, its
    // last index. For 1095-C, 13 × 3 = 39 from 23 end at 61, just before the closing block at 62.
    // For 1099-K, 12 × 1 from 24 end at 35.
    const PeriodRun runs[] = {
        {"1094",
         7,
         "All 12 Months",
         {"I Column (a) (Yes)", "I Column (a) (No)", "w Column (b)", "w Column (c)",
          "I Column (d)"}},
        {"1095-C", 23, "JAN-DEC", {"o coverage code", "c employee share", "h safe harbor code"}},
        {"1099-K", 24, "", {"c payments"}},
    };
    for (const PeriodRun& run : runs) {
        SCOPED_TRACE(run.form);
        std::vector<std::string> periods = kMonths;
        // The whole-year period comes first, then JAN to DEC.
        if (!run.wholeYear.empty()) periods.insert(periods.begin(), run.wholeYear);
        const Entries list = Fields(run.form);
        std::size_t at = run.first;
        for (const std::string& period : periods) {
            for (const std::string& member : run.members) {
                // Stops the run at the first index past the list instead of reading beyond it.
                ASSERT_LT(at, list.size());
                // For example 'o' + "JAN-DEC" + " coverage code" gives "oJAN-DEC coverage code" at
                // index 23.
                EXPECT_EQ(list[at++], member.front() + period + member.substr(1));
            }
        }
    }
}

TEST(RuleBuiltRuns, W2cCorrectedValuesMirrorThePreviousOnes) {
    const Entries list = Fields("W-2C");
    ASSERT_EQ(list.size(), 98u);
    // 39 previous entries stand at 20 to 58 and 39 corrected ones at 59 to 97, which makes 98.
    for (std::size_t j = 0; j < 39; ++j) {
        const std::string& previous = list[20 + j];
        const std::string& corrected = list[59 + j];
        ASSERT_TRUE(previous.substr(1).starts_with("Previous ")) << previous;
        // "Previous " fills bytes 1 to 9 of the entry, so substr(9) keeps its blank. "IPrevious
        // statutory employee indicator" becomes "ICorrected statutory employee indicator".
        EXPECT_EQ(corrected, previous.front() + std::string("Corrected") + previous.substr(9));
    }
}

// ---- Single entries named one by one ----

struct SpotEntry {
    std::string_view form;
    std::size_t index;
    std::string_view entry;
};

// Zero-based indices of single entries that the rules above do not fix.
const SpotEntry kSpotEntries[] = {
    {"1094", 0, "$Client ID"},
    {"1094", 7, "IAll 12 Months Column (a) (Yes)"},
    {"1094", 9, "wAll 12 Months Column (b)"},
    {"1094", 12, "IJAN Column (a) (Yes)"},
    {"1094", 71, "IDEC Column (d)"},
    {"1095-C", 23, "oJAN-DEC coverage code"},
    {"1095-C", 26, "oJAN coverage code"},
    {"1095-C", 61, "hDEC safe harbor code"},
    {"1099-K", 24, "cJAN payments"},
    {"1099-K", 35, "cDEC payments"},
    {"1099-K", 36, "cFederal income tax withheld"},
    {"Clients", 0, "$Client ID"},
    {"Clients", 27, "$E-mail address"},
    {"Sponsors", 1, "9EIN (enter as 9 digits)"},
    {"ALE Group", 3, "nEmployer id"},
    {"1095-B", 21, "OOrigin of Health Coverage Code"},
    {"1095-C", 21, "pPlan Start Month"},
    {"1098", 10, "$Apartment number"},
    {"1098", 14, "$Account number"},
    {"1098-T", 12, "IStudent TIN Indicator"},
    {"1098-T", 14, "$Service Provider (Account)"},
    {"1098-C", 30, "IDo not print indicator"},
    {"1098-C", 31, "$Client ID"},
    {"1099-B", 22, "CProceeds"},
    {"1099-B", 39, "CAggregate P/L"},
    {"1099-C", 21, "EEvent Code"},
    {"1099-LTC", 10, "TPolicyholder's TIN Type"},
    {"1099-LTC", 11, "NPolicyholder's taxpayer ID"},
    {"1099-LTC", 18, "nInsured's taxpayer ID"},
    {"1099-MISC", 31, "$State 1"},
    {"1099-MISC", 32, "cState 1 income"},
    {"1099-MISC", 33, "cState 1 tax withheld"},
    {"1099-MISC", 34, "$State 2"},
    {"1099-MISC", 35, "cState 2 income"},
    {"1099-MISC", 36, "cState 2 tax withheld"},
    {"1099-OID", 25, "COID on US Treasury obligations"},
    {"1099-Q", 15, "CBox 2 - Earnings"},
    {"1099-R", 27, "#Other %"},
    {"1099-R", 28, "#Your percentage of total distribution"},
    {"1099-R", 31, "yFirst year of designated Roth contribution"},
    {"5498", 32, "yBox 13b - Year"},
    {"W-2", 18, "nSocial security number"},
    {"W-2", 59, "IDo not print indicator"},
    {"W-2", 60, "$Employee ID"},
    {"W-2", 61, "$E-Mail address"},
    {"W-2", 62, "$Client ID"},
    {"W-2C", 0, "YYear corrected"},
    {"W-2C", 18, "nCorrect SSN"},
    {"W-2C", 19, "NIncorrect SSN"},
    {"W-2C", 20, "IPrevious statutory employee indicator"},
    {"W-2C", 59, "ICorrected statutory employee indicator"},
    {"W-2C", 97, "cCorrected Local 2 income tax"},
    {"W-2G", 15, "gType of wager code (1-9)"},
    {"W-2G", 30, "IDo not print indicator"},
    {"W-2G", 31, "$Client ID"},
};

TEST(SpotEntries, StandAtTheirIndices) {
    for (const SpotEntry& spot : kSpotEntries) {
        const Entries list = Fields(spot.form);
        ASSERT_LT(spot.index, list.size()) << spot.form;
        EXPECT_EQ(list[spot.index], spot.entry) << spot.form << " index " << spot.index;
    }
}

TEST(SpotEntries, NineCaptionsNameAYear) {
    const std::set<std::tuple<std::string_view, std::size_t, std::string>> expected = {
        {"1098", 23, "cBox 2 - Outstanding mortgage principal as of 1/1/2019"},
        {"1099-B", 36, "CP/L realized in 2019"},
        {"1099-B", 37, "CUnrealized P/L - 12/31/2018"},
        {"1099-B", 38, "CUnrealized P/L - 12/31/2019"},
        {"1099-OID", 19, "cOID for 2019"},
        {"1099-Q", 22, "cFMV of the Coverdell ESA as of 12/31/2019"},
        {"5498", 28, "IBox 11 - RMD Indicator for 2020"},
        {"5498-SA", 15, "cBox 2 - Total contributions made in 2019"},
        {"5498-SA", 16, "cBox 3 - Total HSA or Archer MSA contributions made in 2020 for 2019"},
    };
    std::set<std::tuple<std::string_view, std::size_t, std::string>> found;
    for (int index = 0; index < kFormCount; ++index) {
        const Entries list = FormFields(index);
        for (std::size_t at = 0; at < list.size(); ++at) {
            for (std::string_view year : {"2018", "2019", "2020"}) {
                if (list[at].find(year) != std::string::npos) {
                    found.emplace(FormNames[index], at, list[at]);
                    // One record per entry even when a caption names two years, as the 5498-SA
                    // entry at 16 does.
                    break;
                }
            }
        }
    }
    // Exactly these nine entries may mention 2018, 2019 or 2020.
    EXPECT_EQ(found, expected);
}

// ---- Rules every list keeps ----

class EveryForm : public ::testing::TestWithParam<FormRow> {
protected:
    // Loaded once per test from the row of the parameter.
    Entries list_ = FormFields(GetParam().index);
};

bool IsCaptionChar(char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) ||
           std::string_view(" #$%&'(),-./=").find(ch) != std::string_view::npos;
}

TEST_P(EveryForm, EntriesAreWellFormed) {
    // The same 24 codes as kCodeTable.
    const std::string_view codes = "$cIwNuTdhonC#Dby9EOYegkp";
    for (const std::string& entry : list_) {
        SCOPED_TRACE(entry);
        // At least the code byte plus a 4-byte caption. Asserted, so CaptionOf and the byte checks
        // below run only on entries long enough.
        ASSERT_GE(entry.size(), 5u);
        EXPECT_NE(codes.find(CodeOf(entry)), std::string_view::npos);
        const std::string caption = CaptionOf(entry);
        EXPECT_GE(caption.size(), 4u);
        EXPECT_LE(caption.size(), 67u);
        EXPECT_TRUE(std::all_of(caption.begin(), caption.end(), IsCaptionChar));
        EXPECT_NE(caption.front(), ' ');
        EXPECT_NE(caption.back(), ' ');
        EXPECT_EQ(caption.find("  "), std::string::npos);
    }
}

TEST_P(EveryForm, CaptionsAreUnique) {
    std::set<std::string> captions;
    for (const std::string& entry : list_) {
        // Captions must be unique within one form only. The same caption may stand in many forms.
        EXPECT_TRUE(captions.insert(CaptionOf(entry)).second) << entry;
    }
}

TEST_P(EveryForm, AtMostOneTaxpayerCodeOfEachKindAndNeedsATinType) {
    const auto count = [this](char code) {
        return std::count_if(list_.begin(), list_.end(),
                             [code](const std::string& entry) { return CodeOf(entry) == code; });
    };
    EXPECT_LE(count('n'), 1);
    EXPECT_LE(count('N'), 1);
    EXPECT_LE(count('T'), 1);
    // W-2C is the one form allowed an 'N' without a 'T'; see W2cHasATaxpayerCodeWithoutTinType.
    if (count('N') == 1 && GetParam().name != "W-2C") {
        EXPECT_EQ(count('T'), 1);
    }
}

// Test names keep only letters and digits, with the index in front: "1099-MISC" at 21 gives
// "Form21_1099MISC".
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryForm, ::testing::ValuesIn(kFormTable),
                         [](const ::testing::TestParamInfo<FormRow>& test) {
                             std::string name;
                             for (char ch : test.param.name) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             }
                             return "Form" + std::to_string(test.param.index) + "_" + name;
                         });

TEST(EveryFormRule, W2cHasATaxpayerCodeWithoutTinType) {
    const Entries list = Fields("W-2C");
    const auto has = [&list](char code) {
        return std::any_of(list.begin(), list.end(),
                           [code](const std::string& entry) { return CodeOf(entry) == code; });
    };
    // Its 'N' is "Incorrect SSN" at index 19.
    EXPECT_TRUE(has('N'));
    EXPECT_FALSE(has('T'));
}

}  // namespace
}  // namespace ql
