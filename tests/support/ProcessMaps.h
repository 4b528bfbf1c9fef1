#pragma once
// Whether a process maps a file, as the system lists the process's mappings (Linux).

#include <fstream>
#include <string>

namespace ql::testing {

// `process`: a process id, or "self".
inline bool MapsFile(const std::string& process, const std::string& file) {
    std::ifstream maps("/proc/" + process + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() >= file.size() &&
            line.compare(line.size() - file.size(), file.size(), file) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace ql::testing
