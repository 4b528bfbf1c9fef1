/*
 * Lists the fields of one offered form. The name is upper-cased and looked up among the offered
 * forms only. Each catalogue entry is printed as its index, its first character as the type code,
 * and the rest as the caption.
 */
#include "cli/FieldsCommand.h"

#include <ostream>

#include "catalogue/uSchema.h"
#include "values/StringHelpers.h"

namespace ql::cli {

std::optional<int> FindOfferedForm(std::string_view upperCaseName) {
    const std::optional<int> index = FindFormIndex(upperCaseName);
    // Forms before kFirstOfferedForm are in the catalogue but are refused here exactly as an
    // unknown name is.
    if (index && *index >= kFirstOfferedForm) {
        return index;
    }
    return std::nullopt;
}

int FieldsCommand::Run(const std::vector<std::string>& args, std::ostream& out,
                       std::ostream& err) const {
    const std::optional<ParsedArguments> parsed = ParseArguments(Options(), args);
    // Exactly one operand is required; the command declares no options, so any "-x" word is a
    // usage error.
    if (!parsed || parsed->Operands().size() != 1) return ReportUsageError(*this, err);
    const std::string name = UpperCaseAscii(parsed->Operands().front());
    const std::optional<int> form = FindOfferedForm(name);
    if (!form) {
        err << "FORM " << name << " not found.\n";
        return kExitUsage;
    }
    const std::vector<std::string> fields = FormFields(*form);
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const std::string& entry = fields[index];
        // Each entry is one type character followed by the caption: index 3 with entry "XCaption"
        // prints "3", TAB, "X", TAB, "Caption".
        out << index << '\t' << entry.front() << '\t' << std::string_view(entry).substr(1) << '\n';
    }
    return kExitSuccess;
}

}  // namespace ql::cli
