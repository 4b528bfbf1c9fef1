#pragma once
// `check [--format text|json|csv] [--show-tins] [-o FILE] EXTRACT`: verifies a data
// extract without saving anything and writes its report: every rejected value, every
// value the rules changed or passed on unexpectedly, and control totals. Exit status 0
// when no value was rejected and every segment rule passed, 1 otherwise or when the
// extract cannot be read, 2 for usage errors.

#include "cli/Command.h"

namespace ql::cli {

class CheckCommand final : public Command {
public:
    std::string_view Name() const override { return "check"; }
    std::string_view Arguments() const override { return "EXTRACT"; }
    std::span<const OptionSpec> Options() const override;
    std::string_view Description() const override {
        return "Report every problem of EXTRACT and its control totals; save nothing.";
    }
    std::string_view Details() const override;
    std::string_view OwnDetails() const {
        return "Errors are rejected values; notices are accepted values that were changed or\n"
               "passed on as written. Digits of SSNs and TINs are shown as X but for the last\n"
               "four unless --show-tins. Writes no import file and no TextDirectory.\n"
               "\n"
               "Exit status: 0 no error (notices do not count), 1 a segment rule failed, a\n"
               "value was rejected or the extract could not be read, 2 usage error.\n";
    }
    int Run(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const override;
};

}  // namespace ql::cli
