/*
 * Answers the informational command-line options and writes the help text to a given stream,
 * before any window exists, and judges from environment values whether a display is there. A fixed
 * table pairs each option's name with its help line and the function that writes its answer. The
 * synopsis, the aligned option lines of the help and the argument matching all walk that same
 * table, so a row added there is both accepted and listed. AnswerInformationOption matches only
 * when exactly one argument is given. Its optional result tells the caller whether to stop with
 * that exit status.
 */
#include "app/InformationOptions.h"

#include <algorithm>
#include <string>

#include "ui/uQLDataMerge.h"

namespace ql {
namespace {

constexpr std::string_view kProgram = "QL2019DM";

void WriteVersion(std::ostream& out) {
    out << kProgram << ' ' << QL_VERSION << '\n';
}

void WriteHelp(std::ostream& out) {
    WriteProgramHelp(out, kProgram);
}

// The options that answer a question instead of opening the window; the help lists them
// from here.
struct InformationOption {
    std::string_view name;
    std::string_view help;
    // Writes the option's answer; it gets nothing but the stream.
    void (*answer)(std::ostream&);
};

// The order of the rows is the order of the synopsis and of the help lines.
constexpr InformationOption kInformationOptions[] = {
    {"--help", "Show this help and exit.", WriteHelp},
    {"--version", "Show the version and exit.", WriteVersion},
};

// "--help | --version"
std::string OptionsSynopsis() {
    std::string synopsis;
    for (const InformationOption& option : kInformationOptions) {
        // The separator goes only between names, so an empty table would give an empty synopsis.
        if (!synopsis.empty()) synopsis += " | ";
        synopsis += option.name;
    }
    return synopsis;
}

void WriteOptionLines(std::ostream& out) {
    std::size_t width = 0;
    for (const InformationOption& option : kInformationOptions)
        width = std::max(width, option.name.size());
    for (const InformationOption& option : kInformationOptions) {
        // The padding aligns the help texts two spaces past the longest name: "--version" has 9
        // characters, so width is 9, "--help" (6) gets 9 - 6 + 2 = 5 spaces and "--version" gets
        // 2.
        out << "  " << option.name << std::string(width - option.name.size() + 2, ' ')
            << option.help << '\n';
    }
}

}  // namespace

bool DisplayAvailable([[maybe_unused]] const DisplayEnvironment& environment) {
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    // Only reached off Windows and macOS, hence the maybe_unused on the parameter.
    const std::string_view platform = environment.platform;
    // An empty platform counts as needing a display, like any name beginning "xcb" or "wayland".
    const bool needsDisplay = platform.empty() || platform.starts_with("xcb") ||
                              platform.starts_with("wayland");
    // Either display variable being non-empty is enough, whichever of the two platforms was asked
    // for.
    return !needsDisplay || !environment.x11Display.empty() ||
           !environment.waylandDisplay.empty();
#endif
}

void WriteProgramHelp(std::ostream& out, std::string_view program) {
    out << "Usage: " << program << " [\"File specification\"]\n"
        << "       " << program << ' ' << OptionsSynopsis() << '\n'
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
        << "Options (each the only argument; a file named like one is given as ./--help):\n";
    WriteOptionLines(out);
    out << "\n"
        << "Exit status:\n"
        << "  " << kExitSaved << "  the import file was saved (or no extract was named)\n"
        << "  " << kExitNotSaved << "  the verification failed or was cancelled; given when "
        << "the window is closed\n"
        << "  " << kExitNoSuchExtract << "  the named extract does not exist; given when "
        << "the window is closed\n";
}

std::optional<int> AnswerInformationOption(int argc, char** argv, std::ostream& out) {
    // With no argument, or with more than one, nothing is answered, so "--help extra" goes on to
    // the normal run.
    if (argc != 2) return std::nullopt;
    const std::string_view argument = argv[1];
    for (const InformationOption& option : kInformationOptions) {
        // The comparison is exact and case-sensitive: "--Help" or "./--help" is not an option.
        if (argument != option.name) continue;
        option.answer(out);
        // Flushing first lets a failed write, such as a closed standard output, show in the
        // stream's state, and the status then becomes kExitNotSaved instead of kExitSaved.
        out.flush();
        return out ? kExitSaved : kExitNotSaved;
    }
    return std::nullopt;
}

}  // namespace ql
