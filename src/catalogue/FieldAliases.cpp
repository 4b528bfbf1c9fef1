/*
 * Holds two fixed tables that map other captions a column may carry to this program's field
 * captions. One table is per form, keyed by the printed box name or a common wording. The other
 * holds identity fields and names no form. The two accessors expose the tables as they stand.
 * AliasesOfForm builds one form's list: first that form's rows, then one row tagged with the form
 * for each identity alias whose field caption the form actually has. Several aliases may name one
 * field, and "SSN" names two different fields.
 */
#include "catalogue/FieldAliases.h"

#include <algorithm>

namespace ql {

namespace {

// The boxes of the forms as printed for 2019; a box that holds several fields of ours
// (check boxes side by side, lines of an address) has no alias.
constexpr FieldAlias kFormAliases[] = {
    {"W-2", "Box 1", "Wages"},
    {"W-2", "Box 2", "Federal withheld"},
    {"W-2", "Box 3", "Social security wages"},
    {"W-2", "Box 4", "Social security tax"},
    {"W-2", "Box 5", "Medicare wages and tips"},
    {"W-2", "Box 6", "Medicare tax"},
    {"W-2", "Box 7", "Social security tips"},
    {"W-2", "Box 8", "Allocated tips"},
    {"W-2", "Box 10", "Dependent care benefits"},
    {"W-2", "Box 11", "Nonqualified plans"},
    {"W-2", "Box 15", "State 1"},
    {"W-2", "Box 16", "State 1 wages"},
    {"W-2", "Box 17", "State 1 tax withheld"},
    {"W-2", "Box 18", "Locality 1 wages"},
    {"W-2", "Box 19", "Locality 1 tax withheld"},
    {"W-2", "Box 20", "Name of locality 1"},
    {"W-2", "Box a", "Social security number"},
    {"W-2", "Federal income tax withheld", "Federal withheld"},

    {"1099-MISC", "Box 1", "Rents"},
    {"1099-MISC", "Box 2", "Royalties"},
    {"1099-MISC", "Box 3", "Other income"},
    {"1099-MISC", "Box 4", "Federal income tax withheld"},
    {"1099-MISC", "Box 5", "Fishing boat proceeds"},
    {"1099-MISC", "Box 6", "Medical and health care"},
    {"1099-MISC", "Box 7", "Nonemployee compensation"},
    {"1099-MISC", "Box 8", "Substitute payments"},
    {"1099-MISC", "Box 9", "Direct sales indicator"},
    {"1099-MISC", "Box 10", "Crop insurance proceeds"},
    {"1099-MISC", "Box 13", "Excessive golden parachute payments"},
    {"1099-MISC", "Box 14", "Gross proceeds paid to an attorney"},
    {"1099-MISC", "Box 15a", "Section 409A deferrals"},
    {"1099-MISC", "Box 15b", "Section 409A income"},
    {"1099-MISC", "Box 16", "State 1 tax withheld"},
    {"1099-MISC", "Box 17", "State 1"},
    {"1099-MISC", "Box 18", "State 1 income"},

    {"1099-INT", "Box 1", "Interest income"},
    {"1099-INT", "Box 2", "Early withdrawal penalty"},
    {"1099-INT", "Box 3", "Interest on US Savings Bonds and Treasury obligations"},
    {"1099-INT", "Box 4", "Federal income tax withheld"},
    {"1099-INT", "Box 5", "Investment expenses"},
    {"1099-INT", "Box 6", "Foreign tax paid"},
    {"1099-INT", "Box 7", "Foreign country or US possession"},
    {"1099-INT", "Box 8", "Tax-exempt interest"},
    {"1099-INT", "Box 9", "Specified private activity bond interest"},
    {"1099-INT", "Box 10", "Market discount"},
    {"1099-INT", "Box 11", "Bond premium"},
    {"1099-INT", "Box 12", "Bond premium on Treasury obligations"},
    {"1099-INT", "Box 13", "Bond premium on tax-exempt bond"},
    {"1099-INT", "Box 14", "Tax-exempt bond CUSIP number"},
    {"1099-INT", "Box 15", "State 1"},
    {"1099-INT", "Box 17", "State 1 tax withheld"},

    {"1099-DIV", "Box 1a", "Total ordinary dividends"},
    {"1099-DIV", "Box 1b", "Qualified dividends"},
    {"1099-DIV", "Box 2a", "Total capital gain distributions"},
    {"1099-DIV", "Box 2b", "Unrecaptured Section 1250 gain"},
    {"1099-DIV", "Box 2c", "Section 1202 gain"},
    {"1099-DIV", "Box 2d", "Collectibles (28%) gain"},
    {"1099-DIV", "Box 3", "Nondividend distributions"},
    {"1099-DIV", "Box 4", "Federal income tax withheld"},
    {"1099-DIV", "Box 5", "Section 199A dividends"},
    {"1099-DIV", "Box 6", "Investment expenses"},
    {"1099-DIV", "Box 7", "Foreign tax paid"},
    {"1099-DIV", "Box 8", "Foreign country or US possession"},
    {"1099-DIV", "Box 9", "Cash liquidation distributions"},
    {"1099-DIV", "Box 10", "Noncash liquidation distributions"},
    {"1099-DIV", "Box 11", "Exempt-interest dividends"},
    {"1099-DIV", "Box 12", "Specified private activity bond interest dividends"},
    {"1099-DIV", "Box 13", "State 1"},
    {"1099-DIV", "Box 15", "State 1 tax withheld"},

    {"1099-R", "Box 1", "Gross distribution"},
    {"1099-R", "Box 2a", "Taxable amount"},
    {"1099-R", "Box 3", "Capital gain"},
    {"1099-R", "Box 4", "Federal income tax withheld"},
    {"1099-R", "Box 5", "Employee contributions"},
    {"1099-R", "Box 6", "Net unrealized appreciation"},
    {"1099-R", "Box 7", "Distribution code"},
    {"1099-R", "Box 8", "Other amount"},
    {"1099-R", "Box 9a", "Your percentage of total distribution"},
    {"1099-R", "Box 9b", "Total employee contributions"},
    {"1099-R", "Box 10", "Amount allocable to IRR within 5 years"},
    {"1099-R", "Box 11", "First year of designated Roth contribution"},
    {"1099-R", "Box 12", "State 1 tax withheld"},
    {"1099-R", "Box 13", "State 1"},
    {"1099-R", "Box 14", "State 1 distribution"},
    {"1099-R", "Box 15", "Locality 1 tax withheld"},
    {"1099-R", "Box 16", "Name of locality 1"},
    {"1099-R", "Box 17", "Locality 1 distribution"},

    {"1098", "Box 1", "Box 1 - Mortgage interest received from payer"},
    {"1098", "Box 2", "Box 2 - Outstanding mortgage principal as of 1/1/2019"},
    {"1098", "Box 3", "Box 3 - Mortgage origination date"},
    {"1098", "Box 4", "Box 4 - Refund of overpaid interest"},
    {"1098", "Box 5", "Box 5 - Mortgage insurance premiums"},
    {"1098", "Box 6", "Box 6 - Points paid on purchase of principal residence"},
    {"1098", "Box 7", "Box 7 - Property securing mortgage indicator"},
    {"1098", "Box 9", "Box 9 - Number of properties securing the mortgage"},
    {"1098", "Box 11", "Box 11 - Mortgage acquisition date"},
    {"1098", "Mortgage interest", "Box 1 - Mortgage interest received from payer"},
    {"1098", "Outstanding mortgage principal",
     "Box 2 - Outstanding mortgage principal as of 1/1/2019"},
    {"1098", "Mortgage origination date", "Box 3 - Mortgage origination date"},
    {"1098", "Mortgage insurance premiums", "Box 5 - Mortgage insurance premiums"},
    {"1098", "Points paid", "Box 6 - Points paid on purchase of principal residence"},
};

// Identity fields under the names payroll and accounting programs give them.
constexpr IdentityAlias kIdentityAliases[] = {
    {"SSN", "Social security number"},
    {"Employee SSN", "Social security number"},
    {"Employee's social security number", "Social security number"},
    {"SSN", "Taxpayer id"},
    {"TIN", "Taxpayer id"},
    {"EIN", "Taxpayer id"},
    {"Recipient TIN", "Taxpayer id"},
    {"Recipient's TIN", "Taxpayer id"},
    {"Payer's TIN", "Taxpayer id"},
    {"Borrower's TIN", "Taxpayer id"},
    {"Taxpayer identification number", "Taxpayer id"},
    {"TIN type", "TIN Type"},
    {"ZIP", "Zip code"},
    {"ZIP code", "Zip code"},
    {"Postal code", "Zip code"},
    {"ZIP+4", "Zip code extension"},
    {"ZIP4", "Zip code extension"},
    {"ZIP extension", "Zip code extension"},
    {"Email", "E-Mail address"},
    {"E-mail", "E-Mail address"},
    {"Email address", "E-Mail address"},
};

}  // namespace

// A view over a static array: valid for the whole run and never copied.
std::span<const FieldAlias> FormFieldAliases() {
    return kFormAliases;
}

std::span<const IdentityAlias> IdentityFieldAliases() {
    return kIdentityAliases;
}

// captions are the given form's field captions; the form is matched exactly and case-sensitively,
// so an unknown form yields only identity rows.
std::vector<FieldAlias> AliasesOfForm(std::string_view form,
                                      std::span<const std::string_view> captions) {
    std::vector<FieldAlias> aliases;
    // A plain scan that keeps the table's order, so form rows precede identity rows in the result.
    for (const FieldAlias& alias : kFormAliases) {
        if (alias.form == form) aliases.push_back(alias);
    }
    for (const IdentityAlias& alias : kIdentityAliases) {
        // The comparison is exact, so a caption written "Zip Code" would not match "Zip code".
        // Example: captions holding "Taxpayer id" but not "Social security number" add all 8 rows
        // that name "Taxpayer id", the "SSN" one among them, and skip the 3 rows for "Social
        // security number".
        if (std::find(captions.begin(), captions.end(), alias.caption) != captions.end()) {
            // Identity rows keep the caller's form view while form rows point into the static
            // table, so the result must not outlive the string the form argument refers to.
            aliases.push_back({form, alias.alias, alias.caption});
        }
    }
    // Duplicates are not removed: for "W-2", "Box 2" and "Federal income tax withheld" both name
    // "Federal withheld". With both identity captions present, "SSN" appears twice with different
    // fields, and nothing here chooses between them.
    return aliases;
}

}  // namespace ql
