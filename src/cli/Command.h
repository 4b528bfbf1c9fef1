#pragma once
// One console command: its name and usage line, and the run itself with streams passed in.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "extract/Failure.h"

namespace ql::cli {

// Exit codes of the console tool.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRejected = 1;  // the extract was rejected or could not be saved
inline constexpr int kExitUsage = 2;     // bad command line or unknown form

inline constexpr std::string_view kProgramName = "ql2019dm-cli";

class Command {
public:
    virtual ~Command() = default;

    // The word that selects the command ("fields").
    virtual std::string_view Name() const = 0;
    // The words after the options as the usage shows them ("FORM"); empty when none.
    virtual std::string_view Arguments() const = 0;
    // The options it takes; its parsing and its help are both built from this table.
    virtual std::span<const OptionSpec> Options() const { return {}; }
    // What the command does, one line.
    virtual std::string_view Description() const = 0;
    // More lines for the command's own help (options, outputs); empty when none.
    virtual std::string_view Details() const { return {}; }

    // args: the words after the command's name. Returns the exit code.
    virtual int Run(const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err) const = 0;
};

// "forms", "fields FORM" or "verify [--no-save] EXTRACT": the name, the options and the
// other arguments as typed.
std::string Synopsis(const Command& command);

// True when `stream` is the standard output or error and that is a terminal.
bool IsTerminal(const std::ostream& stream);
// `text` as it may be written to `stream`: on a terminal its control bytes are shown as
// "\xNN" (TerminalText), so that an extract's bytes cannot drive the terminal; a
// file or a pipe gets the bytes as they are.
std::string ForStream(const std::ostream& stream, std::string_view text);

// "Usage: ql2019dm-cli <synopsis>", wrapped after the program's name.
std::string UsageLine(const Command& command);

// Writes UsageLine and returns kExitUsage.
int ReportUsageError(const Command& command, std::ostream& err);

// A failure on standard error: its message as the failure display shows it (LF line
// ends), then what the message leaves out (which file, the system's reason) on a line of
// its own.
void WriteFailure(std::ostream& err, const Failure& failure);

}  // namespace ql::cli
