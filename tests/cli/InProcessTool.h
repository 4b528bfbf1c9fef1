#pragma once
// The console tool run in-process: its exit code and what it wrote to each stream.

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliMain.h"

namespace ql::testing {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

inline Result Tool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = RunCli(args, out, err);
    return {exitCode, out.str(), err.str()};
}

// The lines, each ended by CR LF, as an extract holds them.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace ql::testing
