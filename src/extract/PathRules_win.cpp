#include "extract/ImportFile.h"
#include "extract/Template.h"

namespace ql {

// A drive letter's colon ends the folder part as a backslash does ("C:EXTRACT.txt").
std::string_view NativePathSeparators() {
    return "\\/:";
}

std::string_view DesktopExecutableName() {
    return "QL2019DM.exe";
}

}  // namespace ql
