#pragma once
// `verify [--no-save] [--all-errors] EXTRACT`: verifies a data extract and, unless
// --no-save, writes its import file beside it, records its folder and prints the
// import instructions. With --no-save it prints the verification summary instead.
// Failures go to stderr with exit code 1; --all-errors reports every rejected value.

#include "cli/Command.h"

namespace ql::cli {

class VerifyCommand final : public Command {
public:
    std::string_view Name() const override { return "verify"; }
    std::string_view Arguments() const override { return "EXTRACT"; }
    std::span<const OptionSpec> Options() const override;
    std::string_view Description() const override {
        return "Verify EXTRACT, then save its import file beside it.";
    }
    std::string_view Details() const override;
    std::string_view OwnDetails() const {
        return "Saving writes 2019DM_<extract file name> in the extract's folder, records that\n"
               "folder as TextDirectory for Quillory and prints the import instructions.\n"
               "\n"
               "Failures go to stderr. Exit status: 0 verified (and saved), 1 rejected or\n"
               "not saved, 2 usage error.\n";
    }
    int Run(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const override;
};

}  // namespace ql::cli
