#pragma once
// The options that make a command read a sheet in place of an extract (--form, --map,
// --save-map, --sheet, --header-row), shared by `sheet`, `check` and `verify`.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "sheets/SheetRun.h"

namespace ql::cli {

inline constexpr OptionSpec kSheetOptionSpecs[] = {
    {"--form", "FORM", "the sheet's form (a .txt file is a sheet only with it)"},
    {"--map", "FILE", "a mapping file: JSON {\"columns\": {header: caption}}"},
    {"--save-map", "FILE", "write the mapping in effect to FILE"},
    {"--sheet", "NAME", "the workbook's worksheet to read (default the first)"},
    {"--header-row", "N", "the header row (default the first row with a cell)"},
};

// A command's own options followed by the sheet options; these stay out of the usage line
// unless `inSynopsis`.
std::vector<OptionSpec> WithSheetOptions(std::span<const OptionSpec> own, bool inSynopsis);

// What check's and verify's details say of a sheet in place of an extract.
inline constexpr std::string_view kSheetInPlaceDetails =
    "A sheet (.csv, .tsv, .tab or .xlsx; .txt with --form) may stand in place of\n"
    "EXTRACT, with [--form FORM] [--map FILE] [--save-map FILE] [--sheet NAME]\n"
    "[--header-row N]: it is run as its equivalent extract (see the sheet command),\n"
    "and every problem names its row and column.\n";

struct SheetArguments {
    SheetOptions options;
    std::optional<std::string> saveMap;
    bool given = false;  // any sheet option was given
};

// Nothing when --header-row is not a row number from 1.
std::optional<SheetArguments> ReadSheetArguments(const ParsedArguments& parsed);

// Whether `file` is to be read as a sheet: by its name, a .txt file only with --form.
bool IsSheetFile(const std::string& file, const SheetArguments& arguments);

// Sets options.mapped to write the mapping file when --save-map asked for one; a mapping
// file never takes the sheet's place.
void SaveMapWhenMapped(SheetArguments& arguments, const std::string& sheetFile);

}  // namespace ql::cli
