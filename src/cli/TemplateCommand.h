#pragma once
// `template FORM (--all | --fields I,J,...) [-o FILE]`: the data extract template of a
// form with the fields of the given catalogue indices checked, every line followed by
// CR LF (the bytes the template viewer saves), to FILE or to standard output.
// `--sheet csv|xlsx -o FILE` writes an empty sheet instead: a header row of the checked
// fields' captions in catalogue order.

#include "cli/Command.h"

namespace ql::cli {

class TemplateCommand final : public Command {
public:
    std::string_view Name() const override { return "template"; }
    std::string_view Arguments() const override { return "FORM"; }
    std::span<const OptionSpec> Options() const override;
    std::string_view Description() const override {
        return "Write the data extract template of FORM with the chosen fields checked.";
    }
    std::string_view Details() const override {
        return "Give either --all or --fields (see: ql2019dm-cli fields FORM).\n"
               "Every line ends in CR LF, as the template viewer saves it.\n"
               "--sheet writes an empty sheet whose header row is the checked fields'\n"
               "captions: csv (UTF-8, CR LF) or xlsx (each column formatted for its field).\n"
               "Exit status: 0 written, 1 FILE could not be written, 2 usage error, unknown\n"
               "form, field index out of range or no field selected.\n";
    }
    int Run(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const override;
};

}  // namespace ql::cli
