#pragma once
// `forms`: the offered form names, one per line, in selector order.

#include "cli/Command.h"

namespace ql::cli {

class FormsCommand final : public Command {
public:
    std::string_view Name() const override { return "forms"; }
    std::string_view Arguments() const override { return ""; }
    std::string_view Description() const override {
        return "List the forms that can be chosen, in selector order.";
    }
    int Run(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const override;
};

}  // namespace ql::cli
