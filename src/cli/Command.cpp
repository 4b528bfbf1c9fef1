#include "cli/Command.h"

#include <ostream>

namespace ql::cli {

std::string Synopsis(const Command& command) {
    std::string synopsis(command.Name());
    if (!command.Options().empty()) synopsis.append(" ").append(OptionsSynopsis(command.Options()));
    if (!command.Arguments().empty()) {
        synopsis.append(" ").append(command.Arguments());
    }
    return synopsis;
}

std::string UsageLine(const Command& command) {
    const std::string lead = "Usage: " + std::string(kProgramName) + ' ';
    return WrapWords(lead, Synopsis(command), lead.size());
}

int ReportUsageError(const Command& command, std::ostream& err) {
    err << UsageLine(command);
    return kExitUsage;
}

}  // namespace ql::cli
