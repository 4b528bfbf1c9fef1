#pragma once
// The field type codes: description, conversion rule, default.

#include <string>
#include <string_view>

#include "RegionalSettings.h"

namespace ql {

// Everything a value conversion reads besides the value itself.
struct ValueContext {
    RegionalSettings settings;
    int currentYear = 2019;
};

// Status-pane description of a code; empty when the code has none.
std::string_view FieldTypeDescription(char code);

// Default of a code in a fresh output record ("0.00", "0", "N/A" or empty).
std::string_view FieldTypeDefault(char code);

// True for codes whose conversion may yield a TIN type (code 'N').
inline bool IsTinCode(char code) { return code == 'N'; }
inline bool IsTinTypeCode(char code) { return code == 'T'; }

// True when a "," in an amount or number (codes 'c', 'C', '#', 'w') would be misread if
// removed as a thousands separator: under a "," decimal separator any ","; otherwise a ","
// in a run of digits and commas that is not one to three digits followed by groups of ","
// and three digits, or that follows the decimal point. Such values are rejected.
bool HoldsMisreadComma(std::string_view value, char decimalSeparator);

struct ConversionOutcome {
    bool accepted = true;
    // On rejection: the error phrase, ending in a blank ("to an invalid SSN ").
    std::string_view errorPhrase;
    // Code 'N' only: "EIN", "SSN", "N/A" or empty (no write-back).
    std::string_view tinType;
};

// Converts one trimmed value by the rule of its field type code. On acceptance
// `stored` receives the text to store in the output record.
ConversionOutcome ConvertValue(char code, std::string_view trimmedValue, const ValueContext& context,
                               std::string& stored);

}  // namespace ql
