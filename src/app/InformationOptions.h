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

// What the environment says of the display the window would open on.
struct DisplayEnvironment {
    std::string_view platform;        // QT_QPA_PLATFORM
    std::string_view x11Display;      // DISPLAY
    std::string_view waylandDisplay;  // WAYLAND_DISPLAY
};

// False where Qt's platform plugin would find no display: on X11 and Wayland systems
// without DISPLAY and WAYLAND_DISPLAY, unless a platform that needs none (offscreen,
// minimal, vnc ...) is chosen. Windows and macOS always have one.
bool DisplayAvailable(const DisplayEnvironment& environment);

// Printed, with exit status kExitNoDisplay, instead of Qt's abort when there is none.
inline constexpr std::string_view kNoDisplayMessage =
    "QL2019DM: no display: set DISPLAY or use ql2019dm-cli";
inline constexpr int kExitNoDisplay = 2;

// The text of --help.
void WriteProgramHelp(std::ostream& out, std::string_view program);

}  // namespace ql
