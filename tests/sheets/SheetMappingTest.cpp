// The header normalisation, the alias table against the catalogue, the column mapping
// with its failures, mapping files and the form a header row proposes.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalogue/FieldAliases.h"
#include "catalogue/uSchema.h"
#include "sheets/SheetMapping.h"

namespace ql {
namespace {

// Each text becomes one text cell in order, so the first text is column 1, as MapColumns and the
// failure messages count columns.
SheetRow Header(std::vector<std::string> texts, std::size_t number = 1) {
    SheetRow row;
    row.number = number;
    for (std::string& text : texts) row.cells.push_back({CellKind::Text, std::move(text)});
    return row;
}

// Each FormFields entry carries one leading character before its caption, and substr(1) drops it.
// The form must be one FindFormIndex finds, since its result is dereferenced directly.
std::vector<std::string> CaptionsOf(std::string_view form) {
    std::vector<std::string> captions;
    for (const std::string& entry : FormFields(*FindFormIndex(form))) captions.push_back(entry.substr(1));
    return captions;
}

// Looks a column up by its sheet column number rather than its position in columns, because
// columns with an empty header get no entry and the positions shift. Throws so that a missing
// column fails the test instead of reading past the vector.
const ColumnMapping& Column(const SheetMapping& mapping, std::size_t column) {
    for (const ColumnMapping& entry : mapping.columns) {
        if (entry.column == column) return entry;
    }
    throw std::logic_error("no such column");
}

// Returns the SheetFailure message and, when asked, copies its problem kind out. A successful
// mapping returns "(mapped)", so comparing it with an expected failure message fails visibly.
std::string FailureOf(const SheetRow& header, std::string_view form,
                      const MappingFile* map = nullptr, SheetProblem* problem = nullptr) {
    try {
        MapColumns(header, form, map);
    } catch (const SheetFailure& failure) {
        if (problem) *problem = failure.Problem();
        return failure.what();
    }
    return "(mapped)";
}

// Normalising upper-cases letters and turns each run of other characters into one space, including
// underscores, hyphens, apostrophes, parentheses and the two-byte no-break space. It then trims
// the ends, so a header of only punctuation becomes empty.
TEST(SheetMappingHeaders, NormalisedAsCaptionsAre) {
    const struct {
        std::string_view text;
        std::string_view normal;
    } cases[] = {
        {"SOCIAL_SECURITY_NUMBER", "SOCIAL SECURITY NUMBER"},
        {"Social security number ", "SOCIAL SECURITY NUMBER"},
        {"social-security number", "SOCIAL SECURITY NUMBER"},
        {"  Box 12a  code ", "BOX 12A CODE"},
        {"Employee's full name (optional)", "EMPLOYEE S FULL NAME OPTIONAL"},
        {"Zip\xC2\xA0" "code", "ZIP CODE"},  // a no-break space is no letter
        {"---", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseHeader(c.text), c.normal) << c.text;
}

// First the table must cover each of the six forms listed. Then, within each offered form, each
// alias must name one of its captions, and aliases that normalise alike must agree on the caption.
// Last, every alias in the whole table must name a caption of its own form.
TEST(SheetMappingAliases, EveryCaptionIsItsFormsAndNoAliasNamesTwoFields) {
    std::set<std::string_view> forms;
    for (const FieldAlias& alias : FormFieldAliases()) forms.insert(alias.form);
    for (const std::string_view form : {"W-2", "1099-MISC", "1099-INT", "1099-DIV", "1099-R", "1098"})
        EXPECT_EQ(forms.count(form), 1u) << form;
    // Only forms from kFirstOfferedForm up to kFormCount are checked, which are the ones
    // AliasesOfForm is asked about.
    for (int i = kFirstOfferedForm; i < kFormCount; ++i) {
        const std::string_view form = FormNames[static_cast<std::size_t>(i)];
        const std::vector<std::string> captions = CaptionsOf(form);
        const std::vector<std::string_view> views(captions.begin(), captions.end());
        std::map<std::string, std::string_view> seen;
        for (const FieldAlias& alias : AliasesOfForm(form, views)) {
            EXPECT_NE(std::find(captions.begin(), captions.end(), alias.caption), captions.end())
                << form << ": " << alias.caption;
            // The map is keyed by the normalised alias, so "Box 1" and "BOX_1" collide. A repeat
            // that names the same caption is allowed; only a clash between different captions
            // fails.
            const auto [at, fresh] = seen.emplace(NormaliseHeader(alias.alias), alias.caption);
            EXPECT_TRUE(fresh || at->second == alias.caption) << form << ": " << alias.alias;
        }
    }
    for (const FieldAlias& alias : FormFieldAliases()) {
        const std::vector<std::string> captions = CaptionsOf(alias.form);
        EXPECT_NE(std::find(captions.begin(), captions.end(), alias.caption), captions.end())
            << alias.form << ": " << alias.caption;
    }
}

TEST(SheetMappingAliases, IdentityNamesReachFieldsOfSomeForm) {
    for (const IdentityAlias& alias : IdentityFieldAliases()) {
        bool found = false;
        // The search stops at the first form holding the caption; one form is enough.
        for (int i = kFirstOfferedForm; i < kFormCount && !found; ++i) {
            const std::vector<std::string> captions = CaptionsOf(FormNames[static_cast<std::size_t>(i)]);
            found = std::find(captions.begin(), captions.end(), alias.caption) != captions.end();
        }
        EXPECT_TRUE(found) << alias.alias;
    }
}

// The form is given as "w-2" and comes back as "W-2", so form names are matched without regard to
// case.
TEST(SheetMappingColumns, CaptionsAliasesAndUnusedColumns) {
    const SheetMapping mapping =
        MapColumns(Header({"SOCIAL_SECURITY_NUMBER", "Box 1", "notes", "", "box 2", "Zip"}), "w-2");
    EXPECT_EQ(mapping.form, "W-2");
    EXPECT_EQ(mapping.headerRow, 1u);
    // Of the six headers, the empty fourth one is skipped, leaving columns 1, 2, 3, 5 and 6.
    ASSERT_EQ(mapping.columns.size(), 5u);  // the empty header is no column
    // Column 1 matches its normalised caption directly and lands at catalogue index 18, while
    // column 2's "Box 1" reaches Wages only through the alias table.
    EXPECT_EQ(Column(mapping, 1).index, 18u);
    EXPECT_EQ(Column(mapping, 1).source, MatchSource::Caption);
    EXPECT_EQ(Column(mapping, 2).caption, "Wages");
    EXPECT_EQ(Column(mapping, 2).source, MatchSource::Alias);
    // The "notes" header matches nothing, so it is kept in columns with an empty index rather than
    // dropped.
    EXPECT_FALSE(Column(mapping, 3).index);
    EXPECT_EQ(Column(mapping, 5).caption, "Federal withheld");
    EXPECT_EQ(Column(mapping, 6).caption, "Zip code");
    // Selected keeps only the four columns that have an index and orders them by catalogue index,
    // not by sheet column.
    const std::vector<const ColumnMapping*> selected = mapping.Selected();
    ASSERT_EQ(selected.size(), 4u);
    EXPECT_EQ(selected.front()->column, 6u);  // catalogue order: Zip code (10) comes first
    // KeyBits is a 63-character string with '1' at each selected index: 10, 18, 19 and 20 here.
    std::string bits(63, '0');
    for (const std::size_t i : {10, 18, 19, 20}) bits[i] = '1';
    EXPECT_EQ(mapping.KeyBits(), bits);
}

// A single-column header is enough for each case, since the first column's caption is all that is
// checked. The last three cases reach identity fields through their aliases.
TEST(SheetMappingColumns, BoxNumbersOfEachForm) {
    const struct {
        std::string_view form;
        std::string_view header;
        std::string_view caption;
    } cases[] = {
        {"W-2", "Box 17", "State 1 tax withheld"},
        {"1099-MISC", "Box 7", "Nonemployee compensation"},
        {"1099-INT", "BOX_1", "Interest income"},
        {"1099-DIV", "Box 1a", "Total ordinary dividends"},
        {"1099-R", "box 2a", "Taxable amount"},
        {"1098", "Box 1", "Box 1 - Mortgage interest received from payer"},
        {"1099-MISC", "Recipient's TIN", "Taxpayer id"},
        {"1099-INT", "TIN", "Taxpayer id"},
        {"W-2", "SSN", "Social security number"},
    };
    for (const auto& c : cases) {
        const SheetMapping mapping = MapColumns(Header({std::string(c.header)}), c.form);
        EXPECT_EQ(mapping.columns.front().caption, c.caption) << c.form << " " << c.header;
    }
}

// Mapping file entries are matched by header and override captions and aliases alike. "Box 1",
// which the alias table would send to Wages, goes to Allocated tips instead.
TEST(SheetMappingColumns, MappingFileWinsOverCaptionsAndAliases) {
    MappingFile map;
    map.columns = {{"Emp SSN", "Social security number"}, {"Box 1", "Allocated tips"},
                   {"Wages", ""}};
    const SheetMapping mapping =
        MapColumns(Header({"Emp SSN", "Box 1", "Wages", "Social security number"}), "W-2", &map);
    EXPECT_EQ(Column(mapping, 1).caption, "Social security number");
    EXPECT_EQ(Column(mapping, 1).source, MatchSource::MappingFile);
    EXPECT_EQ(Column(mapping, 2).caption, "Allocated tips");
    EXPECT_FALSE(Column(mapping, 3).index);  // null: not used, though it is a caption
    // The mapping file already gave Social security number to column 1, so the column whose header
    // is that exact caption gets nothing. No field-twice failure is raised.
    EXPECT_FALSE(Column(mapping, 4).index);  // its field went to the mapped column
}

// The cases cover these failures in turn: an alias and a caption meeting on one field, two headers
// equal after normalisation ("Wages" and "wages"), no header matching anything, and a mapping file
// naming a caption the form lacks. Each message gives column letters and the row.
TEST(SheetMappingColumns, FailuresSayWhatAndWhere) {
    MappingFile unknownCaption;
    unknownCaption.columns = {{"Gross", "Gross pay"}};
    const struct {
        std::vector<std::string> header;
        const MappingFile* map;
        SheetProblem problem;
        std::string message;
    } cases[] = {
        {{"SSN", "Wages", "Social security number"}, nullptr, SheetProblem::FieldTwice,
         "Columns A (\"SSN\") and C (\"Social security number\") both map to the field "
         "\"Social security number\"; a field takes one column."},
        {{"Wages", "Name", "wages"}, nullptr, SheetProblem::HeaderTwice,
         "The header \"Wages\" is used twice in row 1: columns A and C."},
        {{"Name", "Notes"}, nullptr, SheetProblem::NothingMapped,
         "No column of the header row (row 1) maps to a field of form W-2: name the columns by "
         "the form's captions or give a mapping file."},
        {{"Gross"}, &unknownCaption, SheetProblem::BadMappingFile,
         "The mapping file maps the header \"Gross\" to \"Gross pay\", which is no field of form "
         "W-2."},
    };
    for (const auto& c : cases) {
        // Unreadable is never an expected problem here, so a failure that leaves the problem unset
        // shows as a mismatch.
        SheetProblem problem = SheetProblem::Unreadable;
        EXPECT_EQ(FailureOf(Header(c.header), "W-2", c.map, &problem), c.message);
        EXPECT_EQ(problem, c.problem) << c.message;
    }
    SheetProblem problem = SheetProblem::Unreadable;
    // An unknown form fails with its own problem kind and message before any header is looked at.
    EXPECT_EQ(FailureOf(Header({"Wages"}), "W-3", nullptr, &problem), "FORM W-3 not found.");
    EXPECT_EQ(problem, SheetProblem::UnknownForm);
}

TEST(SheetMappingFiles, ParsedAndRefused) {
    // Entries are kept in file order, so index 0 is "Emp SSN" and index 1 is "X". A JSON null
    // caption becomes an empty string, meaning the column is not used.
    const MappingFile map = ParseMappingFile(
        R"({"form": "W-2", "headerRow": 3, "columns": {"Emp SSN": "Social security number", "X": null}})",
        "m.json");
    EXPECT_EQ(map.form, "W-2");
    EXPECT_EQ(map.headerRow, 3u);
    ASSERT_EQ(map.columns.size(), 2u);
    EXPECT_EQ(map.columns[0].second, "Social security number");
    EXPECT_EQ(map.columns[1].second, "");
    const struct {
        std::string_view json;
        std::string_view why;
    } refused[] = {
        {"{", "is not JSON."},
        {"[1]", "is not a JSON object."},
        {R"({"form": 2})", "gives \"form\" as something other than text."},
        {R"({"headerRow": 0})", "gives \"headerRow\" as something other than a row number from 1."},
        {R"({"columns": []})", "gives \"columns\" as something other than an object."},
        {R"({"columns": {"A": 1}})", "maps the header \"A\" to something other than a caption."},
    };
    for (const auto& c : refused) {
        try {
            ParseMappingFile(c.json, "m.json");
            // Reached only when ParseMappingFile accepts text it should refuse.
            ADD_FAILURE() << c.json;
        } catch (const SheetFailure& failure) {
            // Every refusal has the same shape: "The mapping file", the reason, a blank line, then
            // "MAP =" with the name passed in.
            EXPECT_EQ(std::string(failure.what()),
                      "The mapping file " + std::string(c.why) + "\r\n\r\nMAP = m.json");
            EXPECT_EQ(failure.Problem(), SheetProblem::BadMappingFile);
        }
    }
}

// Round trip: the map saved from one mapping, when parsed and used again, must map every column to
// the same index. The form for the second run comes from the saved file, and the header row 2 must
// survive too.
TEST(SheetMappingFiles, SavedMapMapsTheSameWay) {
    const SheetRow header = Header({"Emp SSN", "Gross", "Box 2", "Notes", "Zip"}, 2);
    MappingFile given;
    given.columns = {{"Emp SSN", "Social security number"}, {"Gross", "Wages"}};
    const SheetMapping first = MapColumns(header, "W-2", &given);
    const MappingFile saved = ParseMappingFile(MappingFileText(first), "saved.json");
    EXPECT_EQ(saved.form, "W-2");
    EXPECT_EQ(saved.headerRow, 2u);
    // Passing *saved.form makes the second run depend on the form that MappingFileText wrote.
    const SheetMapping second = MapColumns(header, *saved.form, &saved);
    ASSERT_EQ(second.columns.size(), first.columns.size());
    for (std::size_t i = 0; i < first.columns.size(); ++i) {
        EXPECT_EQ(second.columns[i].index, first.columns[i].index) << first.columns[i].header;
    }
    EXPECT_EQ(second.KeyBits(), first.KeyBits());
}

TEST(SheetMappingForms, BestMatchProposesTheForm) {
    // Each header row names fields of one form, through captions, aliases or box numbers. The form
    // the function proposes is that one.
    EXPECT_EQ(BestMatchingForm(Header({"SSN", "Wages", "Box 2", "Medicare tax"})), "W-2");
    EXPECT_EQ(BestMatchingForm(Header({"TIN", "Rents", "Royalties", "Box 7"})), "1099-MISC");
    EXPECT_EQ(BestMatchingForm(Header({"Interest income", "Tax-exempt interest"})), "1099-INT");
    // Headers that match no field of any form give an empty optional rather than a guess.
    EXPECT_FALSE(BestMatchingForm(Header({"Colour", "Size"})));
}

}  // namespace
}  // namespace ql
