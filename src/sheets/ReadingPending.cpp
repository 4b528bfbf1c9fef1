// Stand-ins for the sheet reading until the readers are merged; removed with that merge.
#include <algorithm>

#include "sheets/SheetReading.h"

namespace ql {

namespace {

// Keeps the dot and lowercases only ASCII A to Z, so "Data.CSV" gives ".csv" and a name without a
// dot gives "". The last dot anywhere in the whole string counts.
std::string LowerExtension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    std::string extension(dot == std::string_view::npos ? "" : fileName.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; });
    return extension;
}

}  // namespace

SheetFormat SheetFormatOf(std::string_view fileName, bool formGiven) {
    const std::string extension = LowerExtension(fileName);
    if (extension == ".csv" || extension == ".tsv" || extension == ".tab") return SheetFormat::Delimited;
    // ".txt" is delimited text only when a form is given; otherwise it goes to extraction, like
    // any extension not listed.
    if (extension == ".txt") return formGiven ? SheetFormat::Delimited : SheetFormat::Extract;
    if (extension == ".xlsx") return SheetFormat::Workbook;
    // These are refused with a message rather than sent to extraction.
    if (extension == ".xls" || extension == ".ods" || extension == ".xlsm") return SheetFormat::Refused;
    return SheetFormat::Extract;
}

std::string SheetRefusal(std::string_view fileName) {
    return "The file \"" + std::string(fileName) + "\" cannot be read: save the sheet as .xlsx or CSV.";
}

// Throws for every format, so no sheet is opened through this definition.
std::unique_ptr<ISheetReader> OpenSheet(const FileContent&, SheetFormat, const std::string&) {
    throw SheetError("Sheets cannot be read yet.");
}

}  // namespace ql
