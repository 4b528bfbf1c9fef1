/*
 * Sorts a file name into how it is handled: read as delimited text or as a workbook, refused with
 * a sentence asking for a resave, or left to extraction. The extension is taken from the base name
 * after the last slash or backslash, lowercased, and looked up in a fixed table. "txt" is decided
 * before the table by whether a form was given. SheetRefusal builds its message from the same
 * extension.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "sheets/SheetReading.h"

namespace ql {

namespace {

std::string LowerExtension(std::string_view fileName) {
    // Directories are cut off first, so a dot in one is never taken: "C:\v2.0\Report.XLSX" gives
    // "xlsx", and "v2.0/README" gives "".
    const auto slash = fileName.find_last_of("/\\");
    const auto base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A name ending in a dot gives an empty extension, the same as having none.
    std::string extension(base.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

struct ExtensionFormat {
    std::string_view extension;
    SheetFormat format;
};

// Files a spreadsheet program writes that are read as sheets, or refused with a sentence.
constexpr std::array kExtensionFormats{
    ExtensionFormat{"csv", SheetFormat::Delimited},  ExtensionFormat{"tsv", SheetFormat::Delimited},
    ExtensionFormat{"tab", SheetFormat::Delimited},  ExtensionFormat{"xlsx", SheetFormat::Workbook},
    ExtensionFormat{"xls", SheetFormat::Refused},    ExtensionFormat{"xlsm", SheetFormat::Refused},
    ExtensionFormat{"xlsb", SheetFormat::Refused},   ExtensionFormat{"xltx", SheetFormat::Refused},
    ExtensionFormat{"xltm", SheetFormat::Refused},   ExtensionFormat{"xlt", SheetFormat::Refused},
    ExtensionFormat{"ods", SheetFormat::Refused},    ExtensionFormat{"ots", SheetFormat::Refused},
    ExtensionFormat{"fods", SheetFormat::Refused},   ExtensionFormat{"numbers", SheetFormat::Refused},
    ExtensionFormat{"wk1", SheetFormat::Refused},    ExtensionFormat{"wks", SheetFormat::Refused},
    ExtensionFormat{"123", SheetFormat::Refused},    ExtensionFormat{"dif", SheetFormat::Refused},
    ExtensionFormat{"slk", SheetFormat::Refused},    ExtensionFormat{"sxc", SheetFormat::Refused},
    ExtensionFormat{"gnumeric", SheetFormat::Refused}, ExtensionFormat{"et", SheetFormat::Refused},
};

}  // namespace

SheetFormat SheetFormatOf(std::string_view fileName, bool formGiven) {
    const std::string extension = LowerExtension(fileName);
    if (extension == "txt") return formGiven ? SheetFormat::Delimited : SheetFormat::Extract;
    const auto found = std::find_if(kExtensionFormats.begin(), kExtensionFormats.end(),
                                    [&](const ExtensionFormat& e) { return e.extension == extension; });
    // The lookup is linear over the table; an extension not in it, the empty one included, goes to
    // extraction.
    return found == kExtensionFormats.end() ? SheetFormat::Extract : found->format;
}

std::string SheetRefusal(std::string_view fileName) {
    const std::string extension = LowerExtension(fileName);
    // With no extension the message says "files of this kind"; otherwise it says, for example,
    // "files of .xls".
    const std::string kind = extension.empty() ? "this kind" : "." + extension;
    return "\"" + std::string(fileName) + "\" cannot be read: files of " + kind +
           " are not read as sheets. Open it in your spreadsheet program and save the sheet "
           "as an Excel workbook (.xlsx) or as CSV (.csv), then use that file.";
}

}  // namespace ql
