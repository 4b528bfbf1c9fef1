// Every offered form's generated extract, written out as a sheet in each encoding,
// delimiter and workbook form a user's spreadsheet program saves: the sheet's verification
// writes the extract's import file byte for byte, its check reports the extract's errors,
// notices and totals, each at the cell that held the value.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EquivalenceSupport.h"

namespace ql {
namespace {

using bench::SheetPlacement;
using testing::Result;
using testing::Tool;

// Runs once for each pair of offered form index and sheet form. Each case gets a fresh folder
// named after the suite and test, and the tool's configuration folder moves into it for the
// duration of the case.
class SheetEquivalence : public ::testing::TestWithParam<std::tuple<int, SheetForm>> {
protected:
    std::filesystem::path folder;
    std::string previousConfig;
    bool hadConfig = false;

    void SetUp() override {
        folder = FreshFolder("ql-sheet-equivalence");
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
            hadConfig = true;
            previousConfig = config;
        }
        // The tool then looks for configuration under this case's folder; TearDown restores the
        // earlier value, or unsets the variable if there was none.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    void TearDown() override {
        if (hadConfig) {
            setenv("XDG_CONFIG_HOME", previousConfig.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        // Nothing is removed when SetUp never set the folder.
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    std::string Form() const { return std::string(FormNames[std::get<0>(GetParam())]); }
    const SheetForm& Sheet() const { return std::get<1>(GetParam()); }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    // The generated extract and the sheet of its records, both in the folder.
    struct Pair {
        std::string extractFile;
        std::string sheetFile;
        SheetPlacement placement;
    };
    // How the sheet's form is given: as such, or by a mapping file that also maps headers
    // that name no field.
    std::vector<std::string> Args(std::vector<std::string> words, const Pair& pair) const {
        const std::string file = words.back();
        words.pop_back();
        if (Sheet().layout.renamedHeaders) {
            const std::string map = PathOf("SHEET.map.json");
            WriteBytes(map, MappingFileOf(Form(), pair.placement));
            words.insert(words.end(), {"--map", map});
        } else {
            words.insert(words.end(), {"--form", Form()});
        }
        words.push_back(file);
        return words;
    }

    // The extract and its sheet get fixed names in the folder, and SheetBytes fills in the
    // placement that the tests use to find rows and columns.
    Pair Write(bool rejected) const {
        const std::string extract = GeneratedExtract(std::get<0>(GetParam()), rejected);
        Pair pair;
        pair.extractFile = PathOf("EXTRACT.txt");
        WriteBytes(pair.extractFile, extract);
        pair.sheetFile = PathOf("SHEET" + Sheet().extension);
        WriteBytes(pair.sheetFile, SheetBytes(extract, Sheet(), pair.placement));
        return pair;
    }
};

TEST_P(SheetEquivalence, VerifyWritesTheExtractsImportFile) {
    const Pair pair = Write(false);
    const Result extract = Tool({"verify", pair.extractFile});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    const Result sheet = Tool(Args({"verify", pair.sheetFile}, pair));
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    // verify writes its import file beside the input as 2019DM_ plus the input's name. A missing
    // file reads as empty, so this guard keeps two missing files from comparing equal.
    const std::string expected = ReadBytes(PathOf("2019DM_EXTRACT.txt"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadBytes(PathOf("2019DM_SHEET.txt")), expected);
}

// The first rejected value stops both runs with the same message, the sheet's naming the
// cell that held the value and the sheet instead of the extract.
TEST_P(SheetEquivalence, VerifyStopsAtTheFirstRejectedValueNamingItsCell) {
    const Pair pair = Write(true);
    const Result report = Tool({"check", "--format", "json", pair.extractFile});
    const nlohmann::json first = nlohmann::json::parse(report.out)["errors"].at(0);
    const Result extract = Tool({"verify", pair.extractFile});
    const Result sheet = Tool(Args({"verify", pair.sheetFile}, pair));
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_EQ(sheet.exitCode, 1);
    // The error's index is the field's catalogue index, and its record counts from 1.
    const std::size_t column = pair.placement.columnOfField.at(first["index"].get<std::size_t>());
    // The header as the message names it: without the blanks around it.
    std::string header = pair.placement.header.at(column - 1);
    // find_last_not_of returns npos for a header made only of blanks; npos + 1 wraps to 0, so the
    // whole header is erased. A header of "Wages   " becomes "Wages".
    header.erase(header.find_last_not_of(' ') + 1);
    const std::string cell =
        "ROW " +
        std::to_string(pair.placement.rowOfRecord.at(first["record"].get<std::size_t>() - 1)) +
        ", COLUMN " + ColumnLetters(column) + " (" + header + ")";
    std::string expected = extract.err;
    const std::string named = "EXTRACT = " + pair.extractFile;
    ASSERT_NE(expected.find(named), std::string::npos) << expected;
    // The extract's message is turned into the sheet's by replacing the line that names the
    // extract with the cell, then the line naming the sheet; nothing else may differ.
    expected.replace(expected.find(named), named.size(), cell + "\nSHEET = " + pair.sheetFile);
    EXPECT_EQ(sheet.err, expected);
    // Stopping at a rejected value leaves no import file for the sheet.
    EXPECT_FALSE(std::filesystem::exists(PathOf("2019DM_SHEET.txt")));
}

TEST_P(SheetEquivalence, SheetCommandWritesTheExtract) {
    const Pair pair = Write(true);
    const std::string written = PathOf("WRITTEN.txt");
    // Even with rejected values, the sheet command succeeds and writes back the generated extract
    // byte for byte.
    const Result sheet = Tool(Args({"sheet", "-o", written, pair.sheetFile}, pair));
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    EXPECT_EQ(ReadBytes(written), ReadBytes(pair.extractFile));
}

TEST_P(SheetEquivalence, CheckReportsTheSameProblemsAtTheirCells) {
    const Pair pair = Write(true);
    const Result extract = Tool({"check", "--format", "json", "--show-tins", pair.extractFile});
    const Result sheet =
        Tool(Args({"check", "--format", "json", "--show-tins", pair.sheetFile}, pair));
    EXPECT_EQ(sheet.exitCode, extract.exitCode) << sheet.err;
    const nlohmann::json expected = nlohmann::json::parse(extract.out);
    const nlohmann::json actual = nlohmann::json::parse(sheet.out);
    // Without at least one error or notice, the comparison below would prove nothing.
    ASSERT_GT(expected["errorCount"].get<int>() + expected["noticeCount"].get<int>(), 0)
        << "the generated extract has problems to compare";
    // Apart from sheet-only keys and cell positions, the two reports must be identical.
    EXPECT_EQ(WithoutSheetKeys(actual), WithoutSheetKeys(expected));

    for (const char* list : {"errors", "notices"}) {
        for (const nlohmann::json& entry : actual[list]) {
            SCOPED_TRACE(entry.dump());
            const std::size_t record = entry["record"].get<std::size_t>();
            const std::size_t index = entry["index"].get<std::size_t>();
            EXPECT_EQ(entry["row"], pair.placement.rowOfRecord.at(record - 1));
            // ColumnLetters turns the 1-based column number into the sheet's column letters.
            EXPECT_EQ(entry["column"], ColumnLetters(pair.placement.columnOfField.at(index)));
        }
    }
    const nlohmann::json& described = actual["sheet"];
    EXPECT_EQ(described["headerRow"], pair.placement.headerRow);
    ASSERT_EQ(described["columns"].size(), pair.placement.header.size());
    for (std::size_t column = 1; column <= pair.placement.header.size(); ++column) {
        const nlohmann::json& mapped = described["columns"][column - 1];
        EXPECT_EQ(mapped["column"], ColumnLetters(column));
        const auto& fields = pair.placement.columnOfField;
        const auto field = std::find(fields.begin(), fields.end(), column);
        // Columns of other data map to no field and report a null index.
        if (field == fields.end()) {
            EXPECT_TRUE(mapped["index"].is_null()) << mapped.dump();
        } else {
            EXPECT_EQ(mapped["index"], static_cast<std::size_t>(field - fields.begin()));
        }
    }
}

// Names come from CaseName: the form name's letters and digits, an underscore, then the sheet
// form's name. For example, W-2 with Utf8Comma gives W2_Utf8Comma.
INSTANTIATE_TEST_SUITE_P(EveryForm, SheetEquivalence,
                         ::testing::Combine(::testing::Range(kFirstOfferedForm, kFormCount),
                                            ::testing::ValuesIn(kSheetForms)),
                         [](const auto& test) {
                             return CaseName(std::get<0>(test.param), std::get<1>(test.param));
                         });

}  // namespace
}  // namespace ql
