#pragma once
// The field type codes: description, conversion rule, default.

#include <cstddef>
#include <cstdint>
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

// The number format a spreadsheet column of a code's values gets, so that what users
// type there stays as they typed it: text keeps leading zeros and codes, dates show as
// dates, amounts with two decimals.
enum class CellFormat { General, Text, Date, TwoDecimals };
CellFormat CellFormatOf(char code);

// What a code's value means for taxpayer identification numbers.
enum class TinRole {
    None,
    Ssn,      // 'n': nine digits that identify a person
    Tin,      // 'N': nine digits; its shape gives a TIN type for the write-back
    TinType,  // 'T': the column the write-back replaces
};
TinRole TinRoleOf(char code);

// True for codes whose conversion may yield a TIN type (code 'N').
inline bool IsTinCode(char code) {
    return TinRoleOf(code) == TinRole::Tin;
}
inline bool IsTinTypeCode(char code) {
    return TinRoleOf(code) == TinRole::TinType;
}
// True for the codes whose values are identification numbers (SSN or TIN).
inline bool IsIdentificationCode(char code) {
    return TinRoleOf(code) == TinRole::Ssn || TinRoleOf(code) == TinRole::Tin;
}

// The TIN types a value of code 'T' or a TIN's shape may name, in this order.
inline constexpr std::string_view kKnownTinTypes[] = {"EIN", "SSN", "N/A"};
// The index of a known TIN type in kKnownTinTypes; -1 for any other text.
int KnownTinTypeIndex(std::string_view type);
inline bool IsKnownTinType(std::string_view type) {
    return KnownTinTypeIndex(type) >= 0;
}

// How an accepted value of a code is looked at for notices in a check's report.
enum class NoticeRule {
    None,            // nothing to note
    DateDropped,     // 'd', 'b': a value the rule turned into nothing
    YearDropped,     // 'y': the same for a year
    UnsignedAmount,  // 'c': a dropped sign, an amount not plain decimal
    SignedAmount,    // 'C': an amount not plain decimal
    Float,           // '#': a number not plain decimal
    WholeNumber,     // 'w': a number not a plain integer
    TinType,         // 'T': an unknown TIN type, one replaced by the write-back
    ListedCode,      // 'O', 'o', 'h', 'p': a code outside its list
    Tin,             // 'n', 'N': odd separators, duplicates
};
NoticeRule NoticeRuleOf(char code);
// True when a check's report looks at the code's accepted values.
inline bool IsWatchedCode(char code) {
    return NoticeRuleOf(code) != NoticeRule::None;
}

// How a code's values add up in a check's report.
enum class TotalKind { None, Amount, WholeNumber };
TotalKind TotalKindOf(char code);
inline bool IsTotalledCode(char code) {
    return TotalKindOf(code) != TotalKind::None;
}

// True for codes whose values are shown masked unless full TINs are asked for.
bool IsMaskedCode(char code);

// True for codes whose rule may reject a value (those with an error phrase); the others
// accept every value.
bool MayRejectValues(char code);
// True for codes whose rule stores the trimmed value as it is (free text, listed codes).
bool StoresValueAsIs(char code);

// True when a stored value is in its code's list of codes; empty values and codes
// without a list always are.
bool IsListedValue(char code, std::string_view stored);

// True when a "," in an amount or number (codes 'c', 'C', '#', 'w') would be misread if
// removed as a thousands separator: under a "," decimal separator any ","; otherwise a ","
// in a run of digits and commas that is not one to three digits followed by groups of ","
// and three digits, or that follows the decimal point. Such values are rejected.
bool HoldsMisreadComma(std::string_view value, char decimalSeparator);

// Values of this many bytes or more are converted without being copied first: a rule that
// keeps such a value as it is says so (ConversionOutcome::storedIsValue) instead of storing
// a copy, and the others read the value where it lies and store only their result.
inline constexpr std::size_t kLongValueBytes = std::size_t{1} << 16;

struct ConversionOutcome {
    bool accepted = true;
    // A long value accepted as it is (kLongValueBytes or more): the text to store is the
    // trimmed value itself, and `stored` was left empty.
    bool storedIsValue = false;
    // On rejection: the error phrase, ending in a blank ("to an invalid SSN ").
    std::string_view errorPhrase;
    // Code 'N' only: "EIN", "SSN", "N/A" or empty (no write-back).
    std::string_view tinType;
    // Codes 'c' and 'C' under a "." decimal separator: an amount in a common form whose
    // stored text is the value without its "$", "+" and thousands separators (no sign
    // dropped), and that ReadPlainAmount reads from the stored text as `amount`. Not every
    // such amount is marked.
    bool readPlainly = false;
    // Codes 'c' and 'C': `amount` holds what ParseCurrency reads from the stored text, in
    // ten-thousandths (always when read plainly; not every accepted amount has it).
    bool amountKnown = false;
    std::int64_t amount = 0;
};

// Converts one trimmed value by the rule of its field type code. On acceptance
// `stored` receives the text to store in the output record (always, even for a long value).
ConversionOutcome ConvertValue(char code, std::string_view trimmedValue,
                               const ValueContext& context, std::string& stored);

// The conversion of one code, looked up once: the same as ConvertValue for that code, but
// a long value accepted as it is is not copied into `stored` (storedIsValue).
using ConversionRule = ConversionOutcome (*)(std::string_view trimmedValue,
                                             const ValueContext& context, std::string& stored);
ConversionRule ConversionRuleOf(char code);

}  // namespace ql
