/*
 * Opens a sheet by its format. Delimited text goes to OpenDelimited and refuses any sheet name,
 * since it has only one sheet. Workbooks go to OpenWorkbook with the name. Extract and refused
 * formats fall through to one common error.
 */
#include "sheets/DelimitedReader.h"
#include "sheets/SheetReading.h"
#include "sheets/WorkbookReader.h"

namespace ql {

std::unique_ptr<ISheetReader> OpenSheet(const FileContent& content, SheetFormat format,
                                        const std::string& sheetName) {
    switch (format) {
    case SheetFormat::Delimited:
        if (!sheetName.empty())
            throw SheetError("A sheet name (\"" + sheetName + "\") is given, but delimited text has only one sheet.");
        return OpenDelimited(content);
    case SheetFormat::Workbook:
        return OpenWorkbook(content, sheetName);
    case SheetFormat::Extract:
    case SheetFormat::Refused:
        break;
    }
    throw SheetError("The file is not read as a sheet: save the sheet as an Excel workbook (.xlsx) or as CSV (.csv).");
}

}  // namespace ql
