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

// A command's own options followed by the sheet options.
std::vector<OptionSpec> WithSheetOptions(std::span<const OptionSpec> own);

struct SheetArguments {
    SheetOptions options;
    std::optional<std::string> saveMap;
    bool given = false;  // any sheet option was given
};

// Nothing when --header-row is not a row number from 1.
std::optional<SheetArguments> ReadSheetArguments(const ParsedArguments& parsed);

// Whether `file` is to be read as a sheet: by its name, a .txt file only with --form.
bool IsSheetFile(const std::string& file, const SheetArguments& arguments);

// Sets options.mapped to write the mapping file when --save-map asked for one.
void SaveMapWhenMapped(SheetArguments& arguments);

}  // namespace ql::cli
