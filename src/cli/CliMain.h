#pragma once
// The console tool's commands, with streams passed in so tests run them in-process.

#include <iosfwd>
#include <string>
#include <vector>

namespace ql {

// args excludes the program name. Returns the exit code: 0 success, 1 the extract
// was rejected or could not be saved, 2 usage errors.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ql
