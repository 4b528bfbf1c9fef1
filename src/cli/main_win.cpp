// The console tool's entry on Windows: the arguments arrive as UTF-16 and go on as UTF-8,
// so that an extract in a folder named in any script can be given.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliMain.h"
#include "platform/RunningMark.h"
#include "platform/WideText.h"

namespace {

// A console shows the tool's UTF-8 text as such while the tool runs; redirected output
// is bytes either way.
class Utf8Console {
public:
    Utf8Console() : previous_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
    ~Utf8Console() { SetConsoleOutputCP(previous_); }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Lines end in LF on every system: no CR LF translation on the standard streams.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const Utf8Console console;
    const ql::RunningMark running;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(ql::Narrow(argv[i]));
    return ql::RunCli(args, std::cout, std::cerr);
}
