/*
 * Helpers shared by the commands: detecting a terminal on the two standard streams, escaping
 * extract text before it reaches one, building a command's synopsis and usage line from its
 * declared name, options and arguments, and writing a failure to standard error.
 */
#include "cli/Command.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "extract/DisplayBytes.h"

namespace ql::cli {
namespace {

bool IsTerminalFile(std::FILE* file) {
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

}  // namespace

// Streams are recognised only by address; any other stream, a test's string stream included,
// counts as no terminal and gets the raw bytes.
bool IsTerminal(const std::ostream& stream) {
    if (&stream == &std::cout) return IsTerminalFile(stdout);
    if (&stream == &std::cerr) return IsTerminalFile(stderr);
    return false;
}

std::string ForStream(const std::ostream& stream, std::string_view text) {
    return IsTerminal(stream) ? TerminalText(text) : std::string(text);
}

// Empty parts add no blank: for example, name "fields", no options and "FORM" give "fields FORM".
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
    // Continuation lines are indented by the lead's length, so a wrapped synopsis lines up under
    // its own first word.
    return WrapWords(lead, Synopsis(command), lead.size());
}

int ReportUsageError(const Command& command, std::ostream& err) {
    err << UsageLine(command);
    return kExitUsage;
}

void WriteFailure(std::ostream& err, const Failure& failure) {
    // Both the message and the detail pass through ForStream, because either may carry bytes taken
    // from an extract.
    err << ForStream(err, CrLfToLf(FailureDisplayText(failure.what()))) << '\n';
    if (!failure.Detail().empty()) err << ForStream(err, failure.Detail()) << '\n';
}

}  // namespace ql::cli
