/*
 * Turns the sheet options of a parsed command line into SheetArguments for the commands that read
 * sheets, rejecting bad values. It also arms the hook that writes a mapping file once the sheet's
 * mapping is known.
 */
#include "cli/SheetArguments.h"

#include "extract/Failure.h"
#include "platform/FileSystem.h"
#include "values/StringHelpers.h"

namespace ql::cli {

std::vector<OptionSpec> WithSheetOptions(std::span<const OptionSpec> own, bool inSynopsis) {
    std::vector<OptionSpec> options(own.begin(), own.end());
    // Each spec is copied by value, so setting inSynopsis leaves the constant table unchanged.
    for (OptionSpec option : kSheetOptionSpecs) {
        option.inSynopsis = inSynopsis;
        options.push_back(option);
    }
    return options;
}

std::optional<SheetArguments> ReadSheetArguments(const ParsedArguments& parsed) {
    SheetArguments arguments;
    // given is true when any of the sheet options appears, whether or not its value turns out
    // valid.
    for (const OptionSpec& option : kSheetOptionSpecs) arguments.given |= parsed.Has(option.name);
    arguments.options.form = parsed.Value("--form").value_or("");
    if (const auto map = parsed.Value("--map")) {
        // An empty --map value is refused, as is an empty --save-map below, so the command ends in
        // a usage error.
        if (map->empty()) return std::nullopt;
        arguments.options.mapFile = AbsoluteFileName(*map);
    }
    arguments.saveMap = parsed.Value("--save-map");
    if (arguments.saveMap && arguments.saveMap->empty()) return std::nullopt;
    arguments.options.sheetName = parsed.Value("--sheet").value_or("");
    if (const auto row = parsed.Value("--header-row")) {
        const std::optional<std::int32_t> number =
            IsAllDigits(*row) && !row->empty() && row->size() < 10 ? ParseInteger(*row)
                                                                   : std::nullopt;
        if (!number || *number < 1) return std::nullopt;
        arguments.options.headerRow = static_cast<std::size_t>(*number);
    }
    return arguments;
}

bool IsSheetFile(const std::string& file, const SheetArguments& arguments) {
    return SheetFormatOf(file, !arguments.options.form.empty()) != SheetFormat::Extract;
}

void SaveMapWhenMapped(SheetArguments& arguments, const std::string& sheetFile) {
    if (!arguments.saveMap) return;
    const std::string target = *arguments.saveMap;
    // The target is compared with the sheet both by file identity and by absolute name; either
    // match throws before anything is written.
    if (IsSameFile(target, sheetFile) || AbsoluteFileName(target) == sheetFile) {
        throw Failure("The mapping file \"" + FullPath(target) +
                      "\" is the sheet itself; nothing was written.");
    }
    // The lambda keeps its own copy of target, so it does not depend on arguments. The file is
    // written only when the sheet run calls mapped, and a write failure surfaces from that call.
    arguments.options.mapped = [target](const SheetMapping& mapping) {
        FileSystem files;
        files.ReplaceFile(target, MappingFileText(mapping));
    };
}

}  // namespace ql::cli
