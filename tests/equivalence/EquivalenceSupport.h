#pragma once
// What the sheet equivalence tests share: the sheet forms a user's spreadsheet program
// saves, the generated extracts, files in a fresh folder, and the console tool.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ExtractGenerator.h"
#include "InProcessTool.h"
#include "SheetFromExtract.h"
#include "catalogue/uSchema.h"
#include "sheets/SheetReading.h"
#include "sheets/WorkbookWriting.h"

namespace ql {

struct SheetForm {
    const char* name;
    std::string extension;
    bool workbook = false;
    bench::SheetLayout layout;
};

// Each encoding and delimiter, columns in another order than the catalogue's among
// columns of other data, blank rows, headers spelt otherwise than the captions.
inline const SheetForm kSheetForms[] = {
    {"Utf8Comma", ".csv", false, {bench::TextEncoding::Utf8, ',', 11, true, 2, false, true, true}},
    {"Utf8BomSemicolon",
     ".csv",
     false,
     {bench::TextEncoding::Utf8Bom, ';', 12, true, 1, true, false, true}},
    {"Utf16LeTabText",
     ".txt",
     false,
     {bench::TextEncoding::Utf16LeBom, '\t', 13, true, 1, false, false, true}},
    {"Windows1252Comma",
     ".csv",
     false,
     {bench::TextEncoding::Windows1252, ',', 14, true, 1, false, true, true}},
    {"Windows1252Semicolon",
     ".csv",
     false,
     {bench::TextEncoding::Windows1252, ';', 15, false, 1, true, false, true}},
    {"Utf8Tab", ".tsv", false, {bench::TextEncoding::Utf8, '\t', 16, true, 0, true, false, true}},
    // Amounts, whole numbers and dates as number and date cells where they read back as
    // the extract's text; the rest as text.
    {"Workbook", ".xlsx", true, {bench::TextEncoding::Utf8, ',', 17, true, 2, true, true, true}},
    {"WorkbookOfText",
     ".xlsx",
     true,
     {bench::TextEncoding::Utf8, ',', 18, true, 0, false, false, false}},
    // Headers that name no field ("Data 7"): a mapping file maps them and names the form.
    {"CsvWithMappingFile",
     ".csv",
     false,
     {bench::TextEncoding::Utf8, ',', 19, true, 1, false, false, true, true}},
};

inline void PrintTo(const SheetForm& sheet, std::ostream* out) {
    *out << sheet.name;
}

inline std::string CaseName(int formIndex, const SheetForm& sheet) {
    std::string name;
    for (const char ch : FormNames[formIndex]) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    }
    return name + "_" + sheet.name;
}

inline std::filesystem::path FreshFolder(const std::string& prefix) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "-" + test->test_suite_name() + "-" + test->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The fields a form's extract supplies: all of them for every other form, about two in
// three for the rest.
inline std::vector<bool> Selection(int formIndex) {
    const std::size_t count = FormFields(formIndex).size();
    std::vector<bool> selected(count, true);
    if (formIndex % 2 == 0) return selected;
    for (std::size_t i = 0; i < count; ++i) selected[i] = (i * 7 + formIndex) % 3 != 0;
    return selected;
}

// A form's extract of 15 records with the values the rules note and Windows-1252 text;
// `rejected` adds values the rules reject.
inline std::string GeneratedExtract(int formIndex, bool rejected) {
    bench::ExtractRequest request;
    request.form = std::string(FormNames[formIndex]);
    request.records = 15;
    request.seed = 1000 + static_cast<std::uint64_t>(formIndex);
    request.selected = Selection(formIndex);
    request.awkward = true;
    request.rejected = rejected;
    return bench::ExtractText(request);
}

inline std::string SheetBytes(const std::string& extract, const SheetForm& sheet,
                              bench::SheetPlacement& placement) {
    const bench::ExtractRecords records = bench::ReadExtractRecords(extract);
    if (sheet.workbook) {
        return WorkbookBytes(bench::WorkbookOfExtract(records, sheet.layout, &placement));
    }
    return bench::DelimitedSheet(records, sheet.layout, &placement);
}

// The mapping file of a sheet whose headers name no field: header to caption.
inline std::string MappingFileOf(const std::string& form, const bench::SheetPlacement& placement) {
    nlohmann::json map;
    map["form"] = form;
    map["columns"] = nlohmann::json::object();
    const std::vector<std::string> fields = FormFields(*FindFormIndex(form));
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const std::size_t column = placement.columnOfField[index];
        if (column != 0) map["columns"][placement.header[column - 1]] = fields[index].substr(1);
    }
    return map.dump(2);
}

// A check's JSON report without what only a sheet's has or what names the file.
inline nlohmann::json WithoutSheetKeys(nlohmann::json report) {
    report.erase("extract");
    report.erase("sheet");
    for (const char* list : {"errors", "notices"}) {
        for (nlohmann::json& entry : report[list]) {
            entry.erase("row");
            entry.erase("column");
        }
    }
    return report;
}

}  // namespace ql
