/*
 * Gives the separators and desktop executable name used on POSIX systems.
 */
#include "extract/ImportFile.h"
#include "extract/Template.h"

namespace ql {

std::string_view NativePathSeparators() {
    return "/";
}

std::string_view DesktopExecutableName() {
    return "QL2019DM";
}

}  // namespace ql
