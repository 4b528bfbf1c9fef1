#include "cli/FormsCommand.h"

#include <ostream>

#include "catalogue/uSchema.h"

namespace ql::cli {

int FormsCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) const {
    if (!args.empty()) {
        return ReportUsageError(*this, err);
    }
    for (int index = kFirstOfferedForm; index < kFormCount; ++index) {
        out << FormNames[index] << '\n';
    }
    return kExitSuccess;
}

}  // namespace ql::cli
