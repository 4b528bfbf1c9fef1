#pragma once
// `fields FORM`: the field catalogue of one offered form, one field per line:
// catalogue index, TAB, type code, TAB, caption.

#include <optional>

#include "cli/Command.h"

namespace ql::cli {

class FieldsCommand final : public Command {
public:
    std::string_view Name() const override { return "fields"; }
    std::string_view Arguments() const override { return "FORM"; }
    std::string_view Description() const override {
        return "List the fields of FORM: catalogue index, type code and caption, tab-separated.";
    }
    int Run(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const override;
};

// The form index of an offered form named `upperCaseName` (already upper-cased), or nothing;
// "Clients", "Sponsors" and "ALE Group" are never offered.
std::optional<int> FindOfferedForm(std::string_view upperCaseName);

}  // namespace ql::cli
