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

int ReportUsageError(const Command& command, std::ostream& err) {
    err << "Usage: " << kProgramName << ' ' << Synopsis(command) << '\n';
    return kExitUsage;
}

void WriteFailure(std::ostream& err, const Failure& failure) {
    err << CrLfToLf(FailureDisplayText(failure.what())) << '\n';
    if (!failure.Detail().empty()) err << failure.Detail() << '\n';
}

}  // namespace ql::cli
