#pragma once
// `sheet --form FORM [--map FILE] [--save-map FILE] [--sheet NAME] [--header-row N]
// [-o EXTRACT] SHEET`: writes the data extract equivalent to a sheet (by default beside
// it, its name with .txt, never over the sheet) and prints how its columns were mapped.
// Exit status 0 written, 1 not written, 2 usage error or unknown form.

#include "cli/Command.h"

namespace ql::cli {

class SheetCommand final : public Command {
public:
    std::string_view Name() const override { return "sheet"; }
    std::string_view Arguments() const override { return "SHEET"; }
    std::span<const OptionSpec> Options() const override;
    std::string_view Description() const override {
        return "Write the data extract of SHEET (CSV or .xlsx) and show its column mapping.";
    }
    std::string_view Details() const override {
        return "Columns map to FORM's fields by caption, by a box number or common name, or\n"
               "by the mapping file, which wins. The extract goes beside SHEET with .txt\n"
               "unless -o names another file; it never replaces SHEET.\n"
               "\n"
               "Exit status: 0 written, 1 not written (the sheet or a cell could not be\n"
               "used), 2 usage error or unknown form.\n";
    }
    int Run(const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) const override;
};

}  // namespace ql::cli
