/*
 * Dispatches the console tool's command line. It builds one instance of each command from a table
 * of factories, answers a leading --help or --version itself, and picks the command whose name
 * equals the first word. That command then either prints its own help or runs with the remaining
 * words. The general usage and each command's help are put together from the commands' own names,
 * options, descriptions and details, so the table is the only list of commands. After a run, the
 * exit status is adjusted when standard output could not be written.
 */
#include "cli/CliMain.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string_view>

#include "cli/CheckCommand.h"
#include "cli/Command.h"
#include "cli/FieldsCommand.h"
#include "cli/FormsCommand.h"
#include "cli/SheetCommand.h"
#include "cli/TemplateCommand.h"
#include "cli/VerifyCommand.h"
#include "extract/LargePages.h"
#include "platform/FileSupport.h"

namespace ql {
namespace {

using cli::Command;
using CommandFactory = std::unique_ptr<Command> (*)();

// One factory per command type, so that the table can hold plain function pointers and stay
// constexpr.
template <typename T>
std::unique_ptr<Command> Make() {
    return std::make_unique<T>();
}

// The commands, in the order the usage lists them. A new command is one class and one line here.
constexpr CommandFactory kCommandTable[] = {
    Make<cli::FormsCommand>,
    Make<cli::FieldsCommand>,
    Make<cli::TemplateCommand>,
    Make<cli::VerifyCommand>,
    Make<cli::CheckCommand>,
    Make<cli::SheetCommand>,
};

using CommandList = std::vector<std::unique_ptr<Command>>;

// Each call gives fresh instances, in table order, which is also the order the usage lists them
// in.
CommandList MakeCommands() {
    CommandList commands;
    for (CommandFactory make : kCommandTable) {
        commands.push_back(make());
    }
    return commands;
}

// A linear, case-sensitive match on the exact name, so "Forms" does not find "forms"; nullptr when
// nothing matches.
const Command* FindCommand(const CommandList& commands, std::string_view name) {
    const auto found = std::find_if(commands.begin(), commands.end(), [name](const auto& command) {
        return command->Name() == name;
    });
    return found == commands.end() ? nullptr : found->get();
}

bool IsHelpOption(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}
bool IsVersionOption(std::string_view arg) {
    return arg == "--version";
}

// "  <what>" and its description wrapped on the lines below it.
void WriteEntry(std::ostream& out, std::string_view what, std::string_view description) {
    // The first line is indented by 2 blanks and its continuations by 4; description lines start
    // at 6 blanks and continue at 6.
    out << cli::WrapWords("  ", what, 4) << cli::WrapWords("      ", description, 6);
}

void WriteUsage(const CommandList& commands, std::ostream& out) {
    const std::string_view program = cli::kProgramName;
    out << "Usage: " << program << " COMMAND [ARGUMENTS]\n"
        << "       " << program << " COMMAND --help\n"
        << "       " << program << " --help | --version\n"
        << "\nCommands:\n";
    for (const auto& command : commands) {
        WriteEntry(out, cli::Synopsis(*command), command->Description());
    }
    out << "\nOptions:\n";
    WriteEntry(out, "-h, --help", "Show this help and exit.");
    WriteEntry(out, "--version", "Show the version and exit.");
    out << '\n'
        << cli::WrapWords("", "Exit status: 0 success, 1 extract rejected or not saved, 2 usage "
                              "error or unknown form.", 0);
}

// Prints the usage line, the description, the options table (which always includes "--"), then the
// details after a blank line only when they are not empty.
void WriteCommandHelp(const Command& command, std::ostream& out) {
    out << cli::UsageLine(command) << cli::WrapWords("", command.Description(), 0);
    out << '\n' << cli::OptionsHelp(command.Options());
    if (!command.Details().empty()) out << '\n' << command.Details();
}

// A report or template that did not reach standard output (a full disk behind a
// redirection) is a failure, whatever the command found.
int WithOutputWritten(int status, std::ostream& out, std::ostream& err) {
    // Flushing first makes a buffered write fail now, before the status is chosen, rather than at
    // exit.
    out.flush();
    if (out) return status;
    err << "Cannot write to standard output.\n";
    // Only a success becomes 1; a 1 or a 2 from the command is kept, so a usage error still exits
    // 2.
    return status == cli::kExitSuccess ? cli::kExitRejected : status;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    InstallLargePagesAdvice(&PreferLargePages);
    const CommandList commands = MakeCommands();
    // With no words at all, the usage goes to standard error with status 2, unlike an explicit
    // --help, which goes to standard output with 0.
    if (args.empty()) {
        WriteUsage(commands, err);
        return cli::kExitUsage;
    }
    const std::string& first = args.front();
    // Only the first word is tested here; a --help after a command name is handled below.
    if (IsHelpOption(first)) {
        WriteUsage(commands, out);
        return cli::kExitSuccess;
    }
    if (IsVersionOption(first)) {
        out << cli::kProgramName << ' ' << QL_VERSION << '\n';
        return cli::kExitSuccess;
    }
    const Command* command = FindCommand(commands, first);
    if (command == nullptr) {
        err << cli::kProgramName << ": unknown command '" << first << "'\n\n";
        WriteUsage(commands, err);
        return cli::kExitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // A command's help is shown only when --help is the sole word after its name; "check --help x"
    // goes to the command's Run and its own parser instead.
    if (rest.size() == 1 && IsHelpOption(rest.front())) {
        WriteCommandHelp(*command, out);
        return cli::kExitSuccess;
    }
    // Whatever status Run returns passes through WithOutputWritten before it becomes the exit
    // code.
    return WithOutputWritten(command->Run(rest, out, err), out, err);
}

}  // namespace ql
