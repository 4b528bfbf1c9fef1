#pragma once
// `QL2019DM --help` and `QL2019DM --version`: answered on standard output before any
// window exists, so that they work without a display.

#include <optional>
#include <ostream>
#include <string_view>

namespace ql {

// When the only argument is exactly "--help" or "--version": writes the answer and gives
// the exit status. Anything else is the name of a data extract (a file named "--help"
// is given with its folder, as "./--help").
std::optional<int> AnswerInformationOption(int argc, char** argv, std::ostream& out);

// The text of --help.
void WriteProgramHelp(std::ostream& out, std::string_view program);

}  // namespace ql
