#include "app/InformationOptions.h"

#include "ui/uQLDataMerge.h"

namespace ql {
namespace {

constexpr std::string_view kProgram = "QL2019DM";

}  // namespace

bool DisplayAvailable([[maybe_unused]] const DisplayEnvironment& environment) {
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    const std::string_view platform = environment.platform;
    const bool needsDisplay = platform.empty() || platform.starts_with("xcb") ||
                              platform.starts_with("wayland");
    return !needsDisplay || !environment.x11Display.empty() ||
           !environment.waylandDisplay.empty();
#endif
}

void WriteProgramHelp(std::ostream& out, std::string_view program) {
    out << "Usage: " << program << " [\"File specification\"]\n"
        << "       " << program << " --help | --version\n"
        << "\n"
        << "Quillory Data Merge Module [ 2019 ].\n"
        << "Without an argument the window opens: choose a form, tick the fields you will\n"
        << "supply and display the data extract template, or verify an extract.\n"
        << "\n"
        << "\"File specification\" = fully qualified file name of your data extract: the\n"
        << "extract is verified and the import file 2019DM_<extract's name> is saved beside\n"
        << "it, without questions; the program then ends. A failure is shown in a message\n"
        << "box and the window stays open.\n"
        << "\n"
        << "Options (each the only argument; a file named like one is given as ./--help):\n"
        << "  --help     Show this help and exit.\n"
        << "  --version  Show the version and exit.\n"
        << "\n"
        << "Exit status:\n"
        << "  " << kExitSaved << "  the import file was saved (or no extract was named)\n"
        << "  " << kExitNotSaved << "  the verification failed or was cancelled; given when "
        << "the window is closed\n"
        << "  " << kExitNoSuchExtract << "  the named extract does not exist; given when "
        << "the window is closed\n";
}

std::optional<int> AnswerInformationOption(int argc, char** argv, std::ostream& out) {
    if (argc != 2) return std::nullopt;
    const std::string_view argument = argv[1];
    if (argument == "--help") {
        WriteProgramHelp(out, kProgram);
    } else if (argument == "--version") {
        out << kProgram << ' ' << QL_VERSION << '\n';
    } else {
        return std::nullopt;
    }
    out.flush();
    return out ? kExitSaved : kExitNotSaved;
}

}  // namespace ql
