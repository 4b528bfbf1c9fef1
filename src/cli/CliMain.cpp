#include "cli/CliMain.h"

#include <ostream>

namespace ql {

int RunCli(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
    err << "not yet\n";
    return 2;
}

}  // namespace ql
