#pragma once
// The names people give the fields of a form in their own sheets: the official box
// numbers of the most used forms ("Box 1" of a W-2 is its wages) and the common names of
// the identity fields (SSN, TIN, EIN, ZIP). A sheet's header that equals an alias (after
// the header normalisation) maps to the alias's field.

#include <span>
#include <string_view>
#include <vector>

namespace ql {

struct FieldAlias {
    std::string_view form;     // as the form table spells it
    std::string_view alias;
    std::string_view caption;  // of a field of that form
};

// Box numbers, form by form.
std::span<const FieldAlias> FormFieldAliases();

// Names of identity fields that hold in every form that has the caption.
struct IdentityAlias {
    std::string_view alias;
    std::string_view caption;
};
std::span<const IdentityAlias> IdentityFieldAliases();

// The aliases of one form: its box numbers, then the identity names whose caption it
// has. `captions` are the form's captions in catalogue order.
std::vector<FieldAlias> AliasesOfForm(std::string_view form,
                                      std::span<const std::string_view> captions);

}  // namespace ql
