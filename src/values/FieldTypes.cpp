#include "FieldTypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "Conversions.h"
#include "Normalisers.h"
#include "PlainAmount.h"
#include "StringHelpers.h"

namespace ql {

namespace {

// A conversion rule: normalises `stored` (which starts as the trimmed value) in place
// and says whether the result is valid. Code 'N' also reports its TIN type.
using Rule = bool (*)(std::string& stored, const ValueContext& context, std::string_view& tinType);

bool StoreUnchanged(std::string&, const ValueContext&, std::string_view&) {
    return true;
}

bool StoreUpperCase(std::string& stored, const ValueContext&, std::string_view&) {
    stored = UpperCaseAscii(stored);
    return true;
}

bool TinTypeRule(std::string& stored, const ValueContext&, std::string_view&) {
    CleanTinType(stored);
    return true;
}

bool IndicatorRule(std::string& stored, const ValueContext&, std::string_view&) {
    CleanIndicator(stored);
    return stored.empty() || stored == "X";
}

// Drops the characters that CleanCurrency removes, in one pass, and tells whether what
// remains is a plain amount: an optional leading "-" (code 'C'), 1 to 14 integer digits
// and optionally the decimal separator with more digits. Such an amount always reads,
// so the full conversion is not needed. Removing is the same as CleanCurrency's, so
// running CleanCurrency on the result afterwards changes nothing.
template <char kCode>
bool CleanPlainAmount(std::string& value, char decimalSeparator) {
    char* const begin = value.data();
    char* out = begin;
    int integerDigits = 0;
    bool plain = true;
    bool inFraction = false;
    for (const char ch : value) {
        if (ch == '$' || ch == '+' || ch == ',' || (kCode == 'c' && ch == '-')) continue;
        if (ch >= '0' && ch <= '9') {
            integerDigits += inFraction ? 0 : 1;
        } else if (ch == decimalSeparator && !inFraction && integerDigits > 0) {
            inFraction = true;
        } else if (!(ch == '-' && out == begin)) {
            plain = false;
        }
        *out++ = ch;
    }
    value.resize(static_cast<std::size_t>(out - begin));
    if (value.empty()) value.push_back('0');
    return plain && (value == "0" || (integerDigits > 0 && integerDigits <= 14));
}

// True when a run of digits and commas is one to three digits followed by one or more
// groups of "," and exactly three digits.
bool GroupsThousands(std::string_view run) {
    const std::size_t lead = run.find(',');
    if (lead == 0 || lead > 3) return false;
    std::string_view groups = run.substr(lead);
    while (!groups.empty()) {
        if (groups.size() < 4 || groups[0] != ',') return false;
        if (!IsDigit(groups[1]) || !IsDigit(groups[2]) || !IsDigit(groups[3])) {
            return false;
        }
        groups.remove_prefix(4);
    }
    return true;
}

// Looked for byte by byte: values are short, shorter than a call to a library search.
bool HoldsComma(std::string_view value) {
    for (const char ch : value) {
        if (ch == ',') return true;
    }
    return false;
}

// Rejects a number whose commas the removal of thousands separators would misread.
bool CommaRule(std::string_view value, const ValueContext& context) {
    return !HoldsComma(value) || !HoldsMisreadComma(value, context.settings.decimalSeparator);
}

// The amount rule; where it parses the cleaned amount, `amount` receives what it read.
template <char kCode>
bool ReadCurrency(std::string& stored, const ValueContext& context,
                  std::optional<std::int64_t>& amount) {
    if (!CommaRule(stored, context)) return false;
    if (CleanPlainAmount<kCode>(stored, context.settings.decimalSeparator)) return true;
    CleanCurrency(stored, kCode);
    amount = ParseCurrency(stored, context.settings);
    return amount.has_value();
}

template <char kCode>
bool CurrencyRule(std::string& stored, const ValueContext& context, std::string_view&) {
    std::optional<std::int64_t> amount;
    return ReadCurrency<kCode>(stored, context, amount);
}

bool WholeNumberRule(std::string& stored, const ValueContext& context, std::string_view&) {
    if (!CommaRule(stored, context)) return false;
    CleanWholeNumber(stored, context.settings);
    return ParseInteger(stored).has_value();
}

bool FloatRule(std::string& stored, const ValueContext& context, std::string_view&) {
    if (!CommaRule(stored, context)) return false;
    CleanFloat(stored);
    return ParseFloat(stored, context.settings).has_value();
}

bool IsNineDigitsOrEmpty(std::string_view value) {
    return value.empty() || (value.size() == 9 && IsAllDigits(value));
}

bool SsnRule(std::string& stored, const ValueContext&, std::string_view&) {
    CleanSsn(stored);
    return IsNineDigitsOrEmpty(stored);
}

std::string_view StaticTinType(std::string_view tinType) {
    const int known = KnownTinTypeIndex(tinType);
    return known < 0 ? std::string_view() : kKnownTinTypes[known];
}

bool TinRule(std::string& stored, const ValueContext&, std::string_view& tinType) {
    std::string cleanedType;
    CleanTin(stored, cleanedType);
    tinType = StaticTinType(cleanedType);
    return IsNineDigitsOrEmpty(stored);
}

template <bool kRequired>
bool YearRule(std::string& stored, const ValueContext&, std::string_view&) {
    CleanYear(stored);
    return !kRequired || !stored.empty();
}

template <bool kRequired>
bool DateRule(std::string& stored, const ValueContext& context, std::string_view&) {
    CleanDate(stored, context.settings, context.currentYear);
    return !kRequired || !stored.empty();
}

bool DeliveryPointRule(std::string& stored, const ValueContext&, std::string_view&) {
    if (TrimBlanksView(stored).empty()) {
        stored.clear();
        return true;
    }
    const std::optional<std::int32_t> number = ParseInteger(stored);
    if (!number || *number < 0 || *number > 99) return false;
    stored = ZeroPad(2, DecimalText(*number));
    return true;
}

bool WagerTypeRule(std::string& stored, const ValueContext&, std::string_view&) {
    return stored.size() == 1 && stored[0] >= '1' && stored[0] <= '9';
}

// A list of codes a stored value should be one of ("A" to "F", "1A" to "1K", ...).
using ListRule = bool (*)(std::string_view stored);

bool IsOriginCode(std::string_view stored) {
    return stored.size() == 1 && stored[0] >= 'A' && stored[0] <= 'F';
}

bool IsOfferCode(std::string_view stored) {
    return stored.size() == 2 && stored[0] == '1' && stored[1] >= 'A' && stored[1] <= 'K';
}

bool IsSafeHarborCode(std::string_view stored) {
    return stored.size() == 2 && stored[0] == '2' && stored[1] >= 'A' && stored[1] <= 'I';
}

bool IsPlanMonth(std::string_view stored) {
    return stored.size() == 2 && IsAllDigits(stored) &&
           (stored[0] - '0') * 10 + (stored[1] - '0') <= 12;
}

// What a check's report makes of a code's values.
struct ReportFacts {
    NoticeRule notice = NoticeRule::None;
    TotalKind total = TotalKind::None;
    bool masked = false;
    TinRole tinRole = TinRole::None;
    ListRule listed = nullptr;
};

constexpr ReportFacts kNoFacts{};
constexpr ReportFacts kAmountFacts{NoticeRule::UnsignedAmount, TotalKind::Amount};
constexpr ReportFacts kSignedAmountFacts{NoticeRule::SignedAmount, TotalKind::Amount};
constexpr ReportFacts kWholeNumberFacts{NoticeRule::WholeNumber, TotalKind::WholeNumber};
constexpr ReportFacts kFloatFacts{NoticeRule::Float};
constexpr ReportFacts kSsnFacts{NoticeRule::Tin, TotalKind::None, true, TinRole::Ssn};
constexpr ReportFacts kTinFacts{NoticeRule::Tin, TotalKind::None, true, TinRole::Tin};
constexpr ReportFacts kTinTypeFacts{NoticeRule::TinType, TotalKind::None, false, TinRole::TinType};
constexpr ReportFacts kDateFacts{NoticeRule::DateDropped};
constexpr ReportFacts kYearFacts{NoticeRule::YearDropped};
constexpr ReportFacts ListFacts(ListRule listed) {
    return {NoticeRule::ListedCode, TotalKind::None, false, TinRole::None, listed};
}

struct FieldType {
    char code;
    std::string_view description;
    std::string_view defaultValue;
    Rule rule;
    std::string_view errorPhrase;
    CellFormat cellFormat = CellFormat::General;  // a sheet column's number format
    ReportFacts facts = kNoFacts;
};

// Codes 'E', 'e', 'k' and '9' keep the supplied value as it is, like free text.
constexpr std::array<FieldType, 24> kFieldTypes = {{
    {'$', "STRING DATA - No special formatting required", "", StoreUnchanged, "", CellFormat::Text},
    {'c', "CURRENCY - Cannot be negative", "0.00", CurrencyRule<'c'>,
     "to an invalid currency value ", CellFormat::TwoDecimals, kAmountFacts},
    {'C', "CURRENCY - Negative amounts reflect losses", "0.00", CurrencyRule<'C'>,
     "to an invalid currency value ", CellFormat::TwoDecimals, kSignedAmountFacts},
    {'w', "WHOLE NUMBER (no decimals, no negative signs)", "0", WholeNumberRule,
     "to an invalid whole number value ", CellFormat::General, kWholeNumberFacts},
    {'#', "FLOATING POINT NUMBER (can contain a decimal)", "0.00", FloatRule,
     "to an invalid floating point value ", CellFormat::General, kFloatFacts},
    {'I', "INDICATOR: { Y, YES, T, TRUE, 1 }=TRUE, { N, NO, F, FALSE, 0 }=FALSE", "", IndicatorRule,
     "to an invalid indicator value ", CellFormat::General},
    {'n', "SOCIAL SECURITY NUMBER - Enter as 9 digits or XXX-XX-XXXX", "", SsnRule,
     "to an invalid SSN ", CellFormat::Text, kSsnFacts},
    {'N', "TAXPAYER ID NUMBER - Enter as 9 digits, XX-XXXXXX, or XXX-XX-XXXX", "", TinRule,
     "to an invalid TIN ", CellFormat::Text, kTinFacts},
    {'T',
     "TIN TYPE: { 1, EIN }=Employer ID, { 2, SSN }=Social Security, { Blank, N/A }=Not available",
     "N/A", TinTypeRule, "", CellFormat::Text, kTinTypeFacts},
    {'D', "DATE - Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "", DateRule<true>,
     "to an invalid (required) date ", CellFormat::Date},
    {'d', "DATE - Not Required (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "",
     DateRule<false>, "", CellFormat::Date, kDateFacts},
    {'b', "Date of Birth - (Format as MM/DD/YY, MM/DD/YYYY, MMDDYY, MMDDYYYY)", "", DateRule<false>,
     "", CellFormat::Date, kDateFacts},
    {'Y', "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Required", "", YearRule<true>,
     "to an invalid (required) year ", CellFormat::General},
    {'y', "2-DIGIT (YY) OR 4-DIGIT YEAR (YYYY) - Not Required", "", YearRule<false>, "",
     CellFormat::General, kYearFacts},
    {'u', "USPS DELIVERY POINT - Enter as 2 digits (00-99)", "", DeliveryPointRule,
     "to an invalid USPS Delivery Point ", CellFormat::Text},
    {'O', "REQUIRED - Origin of Health Coverage Code (A-F)", "", StoreUpperCase, "",
     CellFormat::Text, ListFacts(IsOriginCode)},
    {'o', "Offer of Coverage Code (1A - 1K)", "", StoreUnchanged, "", CellFormat::Text,
     ListFacts(IsOfferCode)},
    {'h', "Sec 4980H Safe Harbor Code (2A - 2I)", "", StoreUnchanged, "", CellFormat::Text,
     ListFacts(IsSafeHarborCode)},
    {'p', "2-digit month (01-12), or 00 = No Plan", "", StoreUnchanged, "", CellFormat::Text,
     ListFacts(IsPlanMonth)},
    {'g', "1=Horses, 2=Dogs, 3=Jai-alai, 4=Lottery, 5=Keno, 6=Bingo, 7=Slots, 8=Poker, 9=Other", "",
     WagerTypeRule, "to an invalid code ", CellFormat::Text},
    {'E', "Identifiable Event Code -- Refer to Instructions for Form 1099-C", "", StoreUnchanged,
     "", CellFormat::General},
    {'e', "", "", StoreUnchanged, "", CellFormat::General},
    {'k', "", "", StoreUnchanged, "", CellFormat::General},
    {'9', "", "", StoreUnchanged, "", CellFormat::General},
}};

// Unknown codes: no description, empty default, the value kept as it is.
constexpr FieldType kUnknownFieldType = {'\0',    "", "", StoreUnchanged, "", CellFormat::General,
                                         kNoFacts};

constexpr auto kRowOfCode = [] {
    std::array<const FieldType*, 256> rows{};
    for (const FieldType& type : kFieldTypes) {
        rows[static_cast<unsigned char>(type.code)] = &type;
    }
    return rows;
}();

const FieldType& FieldTypeOf(char code) {
    const FieldType* row = kRowOfCode[static_cast<unsigned char>(code)];
    return row != nullptr ? *row : kUnknownFieldType;
}

}  // namespace

bool HoldsMisreadComma(std::string_view value, char decimalSeparator) {
    if (value.find(',') == std::string_view::npos) return false;
    // Under a "," decimal separator a "," is the decimal point: removing it would
    // multiply the amount ("1234,50" read as 123450).
    if (decimalSeparator == ',') return true;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t start = pos;
        bool hasComma = false;
        while (pos < value.size() && (IsDigit(value[pos]) || value[pos] == ',')) {
            hasComma = hasComma || value[pos] == ',';
            ++pos;
        }
        if (hasComma) {
            // A "," after the decimal point groups nothing ("0.1,234").
            const bool afterPoint =
                start > 0 && (value[start - 1] == '.' || value[start - 1] == decimalSeparator);
            if (afterPoint || !GroupsThousands(value.substr(start, pos - start))) return true;
        }
        if (pos == start) ++pos;
    }
    return false;
}

TinRole TinRoleOf(char code) {
    return FieldTypeOf(code).facts.tinRole;
}

int KnownTinTypeIndex(std::string_view type) {
    for (std::size_t i = 0; i < std::size(kKnownTinTypes); ++i) {
        if (type == kKnownTinTypes[i]) return static_cast<int>(i);
    }
    return -1;
}

NoticeRule NoticeRuleOf(char code) {
    return FieldTypeOf(code).facts.notice;
}

TotalKind TotalKindOf(char code) {
    return FieldTypeOf(code).facts.total;
}

bool IsMaskedCode(char code) {
    return FieldTypeOf(code).facts.masked;
}

bool MayRejectValues(char code) {
    return !FieldTypeOf(code).errorPhrase.empty();
}

bool StoresValueAsIs(char code) {
    return FieldTypeOf(code).rule == StoreUnchanged;
}

bool IsListedValue(char code, std::string_view stored) {
    const ListRule listed = FieldTypeOf(code).facts.listed;
    return stored.empty() || listed == nullptr || listed(stored);
}

std::string_view FieldTypeDescription(char code) {
    return FieldTypeOf(code).description;
}

std::string_view FieldTypeDefault(char code) {
    return FieldTypeOf(code).defaultValue;
}

CellFormat CellFormatOf(char code) {
    return FieldTypeOf(code).cellFormat;
}

namespace {

// How a rule treats a value of kLongValueBytes or more, read where it lies: rejected,
// kept as it is, replaced by a short result in `stored`, or copied and converted by the
// rule itself where reading it in place would not give the same result.
enum class LongVerdict { Rejected, KeepsValue, Stored, NeedsCopy };
using LongRule = LongVerdict (*)(std::string_view value, const ValueContext& context,
                                 std::string& stored);

// Free text and the codes of a list (stored as supplied): the value as it is.
LongVerdict KeepLong(std::string_view, const ValueContext&, std::string&) {
    return LongVerdict::KeepsValue;
}

// SSNs and TINs (9 to 11 characters), indicators, wager types and required years accept
// no value this long.
LongVerdict RejectLong(std::string_view, const ValueContext&, std::string&) {
    return LongVerdict::Rejected;
}

LongVerdict CopyLong(std::string_view, const ValueContext&, std::string&) {
    return LongVerdict::NeedsCopy;
}

// A year that is not 2 or 4 characters long becomes nothing.
LongVerdict OptionalYearLong(std::string_view, const ValueContext&, std::string&) {
    return LongVerdict::Stored;
}

template <bool kRequired>
LongVerdict DateLong(std::string_view value, const ValueContext& context, std::string& stored) {
    stored = CleanedDate(value, context.settings, context.currentYear);
    return kRequired && stored.empty() ? LongVerdict::Rejected : LongVerdict::Stored;
}

LongVerdict DeliveryPointLong(std::string_view value, const ValueContext&, std::string& stored) {
    if (TrimBlanksView(value).empty()) return LongVerdict::Stored;
    const std::optional<std::int32_t> number = ParseInteger(value);
    if (!number || *number < 0 || *number > 99) return LongVerdict::Rejected;
    stored = ZeroPad(2, DecimalText(*number));
    return LongVerdict::Stored;
}

// The bytes the cleaning of an amount or number removes: "$" (not for code 'w'), "+",
// "," and, for code 'c', "-".
template <char kCode>
constexpr std::string_view kCleanedAway = kCode == 'c' ? "$+,-" : kCode == 'w' ? "+," : "$+,";

// Looked for one byte at a time: each search runs through the value at memory speed.
template <char kCode>
bool HoldsCleanedAway(std::string_view value) {
    for (const char ch : kCleanedAway<kCode>) {
        if (value.find(ch) != std::string_view::npos) return true;
    }
    return false;
}

// A byte that survives the cleaning and that no number may hold: the value is unreadable.
bool IsForeignToNumbers(char ch, char decimalSeparator) {
    return !IsDigit(ch) && ch != ' ' && ch != '+' && ch != '-' && ch != '$' && ch != ',' &&
           ch != decimalSeparator && ch != 'E' && ch != 'e';
}

// An amount or number that the cleaning leaves as it is is read where it lies; one that it
// would change is rejected when a byte shows it can never read, and copied otherwise.
template <char kCode>
LongVerdict NumberLong(std::string_view value, const ValueContext& context, std::string& stored) {
    const char separator = context.settings.decimalSeparator;
    if (TrimBlanksView(value).empty()) return LongVerdict::NeedsCopy;
    if (HoldsCleanedAway<kCode>(value)) {
        if (!CommaRule(value, context)) return LongVerdict::Rejected;
        const bool foreign = kCode != 'w' && std::any_of(value.begin(), value.end(), [&](char ch) {
            return IsForeignToNumbers(ch, separator);
        });
        return foreign ? LongVerdict::Rejected : LongVerdict::NeedsCopy;
    }
    bool reads = false;
    if constexpr (kCode == 'c' || kCode == 'C') {
        reads = ParseCurrency(value, context.settings).has_value();
    } else if constexpr (kCode == '#') {
        reads = ParseFloat(value, context.settings).has_value();
    } else {
        const std::optional<double> number = ParseFloat(value, context.settings);
        if (number && *number >= -2147483648.0 && *number <= 2147483647.0 &&
            std::trunc(*number) == *number) {
            stored = DecimalText(static_cast<std::int64_t>(*number));
            return LongVerdict::Stored;
        }
        reads = ParseInteger(value).has_value();
    }
    return reads ? LongVerdict::KeepsValue : LongVerdict::Rejected;
}

LongRule LongRuleOf(char code) {
    switch (code) {
        case 'c': return NumberLong<'c'>;
        case 'C': return NumberLong<'C'>;
        case 'w': return NumberLong<'w'>;
        case '#': return NumberLong<'#'>;
        case 'I':
        case 'n':
        case 'N':
        case 'Y':
        case 'g': return RejectLong;
        case 'y': return OptionalYearLong;
        case 'D': return DateLong<true>;
        case 'd':
        case 'b': return DateLong<false>;
        case 'u': return DeliveryPointLong;
        case 'O':  // upper-cased
        case 'T':  // a TIN's write-back may replace it within the record
            return CopyLong;
        default: return KeepLong;
    }
}

ConversionOutcome Rejection(const FieldType& type) {
    ConversionOutcome outcome;
    outcome.accepted = false;
    outcome.errorPhrase = type.errorPhrase;
    return outcome;
}

// The rule of a row on `stored`, which holds the trimmed value.
ConversionOutcome RunRule(const FieldType& type, const ValueContext& context,
                          std::string& stored) {
    std::string_view tinType;
    if (!type.rule(stored, context, tinType)) return Rejection(type);
    ConversionOutcome outcome;
    outcome.tinType = tinType;
    return outcome;
}

// A long value: no copy of it where the rule can do without one.
[[gnu::noinline]] ConversionOutcome ConvertLong(const FieldType& type, std::string_view value,
                                                const ValueContext& context, std::string& stored) {
    stored.clear();
    switch (LongRuleOf(type.code)(value, context, stored)) {
        case LongVerdict::Rejected:
            return Rejection(type);
        case LongVerdict::KeepsValue: {
            ConversionOutcome outcome;
            outcome.storedIsValue = true;
            return outcome;
        }
        case LongVerdict::Stored:
            return {};
        case LongVerdict::NeedsCopy:
            break;
    }
    stored.assign(value);
    return RunRule(type, context, stored);
}

// The conversion of a value by one row of the table.
inline ConversionOutcome ConvertWith(const FieldType& type, std::string_view trimmedValue,
                                     const ValueContext& context, std::string& stored) {
    if (trimmedValue.size() >= kLongValueBytes) [[unlikely]] {
        return ConvertLong(type, trimmedValue, context, stored);
    }
    stored.assign(trimmedValue);
    return RunRule(type, context, stored);
}

// What IndicatorRule stores for an indicator it accepts, found without copying the value:
// "" or "X"; nullptr for a value it would reject or one of more than five bytes.
inline const char* ShortIndicator(std::string_view value) {
    if (value.size() > 5) return nullptr;
    char upper[5];
    for (std::size_t i = 0; i < value.size(); ++i) upper[i] = UpperCaseAscii(value[i]);
    const std::string_view word(upper, value.size());
    for (const std::string_view no : {"", "NULL", "0", "N", "F", "FALSE", "NO"}) {
        if (word == no) return "";
    }
    for (const std::string_view yes : {"X", "1", "Y", "T", "TRUE", "YES"}) {
        if (word == yes) return "X";
    }
    return nullptr;
}

// The conversion of one row of the table, its row fixed when compiled. Amounts in their
// common forms under a "." decimal separator, and short indicators, skip the full rule.
template <std::size_t kRow>
ConversionOutcome ConvertByRow(std::string_view trimmedValue, const ValueContext& context,
                               std::string& stored) {
    constexpr char kCode = kFieldTypes[kRow].code;
    if constexpr (kCode == 'c' || kCode == 'C') {
        if (trimmedValue.size() < kPlainAmountBytes && context.settings.decimalSeparator == '.') {
            char text[kPlainAmountBytes];
            bool minus = false;
            const char* point = nullptr;
            if (char* end = WritePlainAmount<kCode>(trimmedValue, text, minus, point)) {
                stored.assign(text, static_cast<std::size_t>(end - text));
                ConversionOutcome outcome;
                outcome.amountKnown = TenThousandths(text, point, end, outcome.amount);
                outcome.readPlainly = outcome.amountKnown && (kCode == 'C' || !minus);
                return outcome;
            }
        }
        // Any other short amount by the full rule, keeping what it parsed.
        if (trimmedValue.size() < kLongValueBytes) {
            stored.assign(trimmedValue);
            std::optional<std::int64_t> amount;
            if (!ReadCurrency<kCode>(stored, context, amount)) return Rejection(kFieldTypes[kRow]);
            ConversionOutcome outcome;
            outcome.amountKnown = amount.has_value();
            outcome.amount = amount.value_or(0);
            return outcome;
        }
    }
    if constexpr (kCode == 'I') {
        if (const char* indicator = ShortIndicator(trimmedValue)) {
            stored.assign(indicator);
            return {};
        }
    }
    return ConvertWith(kFieldTypes[kRow], trimmedValue, context, stored);
}

ConversionOutcome ConvertUnknown(std::string_view trimmedValue, const ValueContext& context,
                                 std::string& stored) {
    return ConvertWith(kUnknownFieldType, trimmedValue, context, stored);
}

template <std::size_t... kRows>
constexpr auto MakeRuleOfCode(std::index_sequence<kRows...>) {
    std::array<ConversionRule, 256> rules{};
    rules.fill(ConvertUnknown);
    ((rules[static_cast<unsigned char>(kFieldTypes[kRows].code)] = ConvertByRow<kRows>), ...);
    return rules;
}

constexpr std::array<ConversionRule, 256> kRuleOfCode =
    MakeRuleOfCode(std::make_index_sequence<kFieldTypes.size()>());

}  // namespace

ConversionRule ConversionRuleOf(char code) {
    return kRuleOfCode[static_cast<unsigned char>(code)];
}

ConversionOutcome ConvertValue(char code, std::string_view trimmedValue,
                               const ValueContext& context, std::string& stored) {
    ConversionOutcome outcome = ConversionRuleOf(code)(trimmedValue, context, stored);
    if (outcome.storedIsValue) stored.assign(trimmedValue);
    outcome.storedIsValue = false;
    return outcome;
}

}  // namespace ql
