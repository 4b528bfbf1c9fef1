#pragma once
// The data extract template for a form and a selection of its fields.

#include <string>
#include <string_view>
#include <vector>

namespace ql {

struct TemplateItem {
    std::string caption;
    bool checked = false;
};

// The 37 + k lines of the template (k = checked items, at least 1).
std::vector<std::string> BuildTemplate(std::string_view formName,
                                       const std::vector<TemplateItem>& items,
                                       std::string_view executableName);

// Every line followed by CR LF, the last one too.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

// The desktop program's file name on this system ("QL2019DM" or "QL2019DM.exe").
std::string_view DesktopExecutableName();

}  // namespace ql
