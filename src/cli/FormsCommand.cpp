/*
 * Prints the names of the offered forms, those from kFirstOfferedForm up to kFormCount, one per
 * line in catalogue order.
 */
#include "cli/FormsCommand.h"

#include <ostream>

#include "catalogue/uSchema.h"

namespace ql::cli {

int FormsCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) const {
    const std::optional<ParsedArguments> parsed = ParseArguments(Options(), args);
    // Any operand, or any word that looks like an option, makes this a usage error.
    if (!parsed || !parsed->Operands().empty()) return ReportUsageError(*this, err);
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        out << FormNames[index] << '\n';
    }
    return kExitSuccess;
}

}  // namespace ql::cli
