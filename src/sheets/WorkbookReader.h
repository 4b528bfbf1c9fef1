#pragma once
// Excel workbooks (.xlsx): the chosen worksheet's rows, streamed.

#include <memory>

#include "sheets/SheetReading.h"

namespace ql {

std::unique_ptr<ISheetReader> OpenWorkbook(const FileContent& content, const std::string& sheetName);

}  // namespace ql
