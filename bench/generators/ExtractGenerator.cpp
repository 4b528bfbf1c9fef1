/*
 * Generates a deterministic data extract for a form: a FORM line, then a KEY line with the field
 * count and one selection bit per catalogue field, then each record's supplied values one per line
 * between the BEGIN DATA and END DATA markers, every line ended by CR LF. WriteExtract walks the
 * records and asks RequestedValue for each supplied field. RequestedValue picks a rejected value,
 * a noted value or awkward free text when the request asks for them, and otherwise falls back to
 * Value, which builds a realistic value from the field's type code and caption. One Random seeded
 * from the request drives every choice, so the same request always gives the same bytes, as long
 * as the draws stay in the same order.
 */
#include "ExtractGenerator.h"
#include "Random.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>

#include "catalogue/uSchema.h"

namespace ql::bench {

namespace {

// Name pools for FreeText; two of the first names carry letters outside ASCII.
const char* const kFirstNames[] = {"JAMES",   "MARY",  "ROBERT", "PATRICIA",  "JOHN", "JENNIFER",
                                   "MICHAEL", "LINDA", "DAVID",  "ELIZABETH", "José", "ZOË"};
const char* const kLastNames[] = {"SMITH",  "JOHNSON", "WILLIAMS",  "BROWN",  "JONES",    "GARCIA",
                                  "MILLER", "DAVIS",   "RODRIGUEZ", "O'NEIL", "MARTINEZ", "LEE"};
const char* const kStreets[] = {"MAIN ST",  "OAK AVE", "PINE RD",         "MAPLE DR",
                                "CEDAR LN", "ELM ST",  "WASHINGTON BLVD", "LAKE SHORE DR"};
const char* const kCities[] = {"SPRINGFIELD", "RIVERSIDE", "FRANKLIN", "GREENVILLE",
                               "BRISTOL",     "CLINTON",   "FAIRVIEW", "SALEM"};
const char* const kStates[] = {"IL", "CA", "TX", "NY", "OH", "PA", "GA", "WA"};

// Free text a sheet must carry through unchanged: Windows-1252 letters and signs (bytes
// 0x80 to 0xFF that are not valid UTF-8 on their own), every delimiter, quotes.
const char* const kAwkwardTexts[] = {
    "M\xDCLLER GMBH",         // Ü
    "FRAN\xC7OIS L\xC9GER",   // Ç, É
    "\x80 100 BONUS",         // the euro sign
    "\x93QUOTED\x94 NAME",    // curly quotes
    "SMITH, JOHN",            // a comma
    "ACME; INC",              // a semicolon
    "6\" PIPE \"FITTINGS\"",  // straight quotes
    "TAB\tINSIDE",            // a tab
    "PE\xD1" "A \xA7 5",      // Ñ, the section sign
    "'QUOTED START",
};

// Values that the rules accept but note, by code.
struct CodeValues {
    char code;
    std::vector<std::string_view> values;
};
// Looked up by SometimesFrom only when the request is awkward; each listed value of a code is
// picked with equal chance.
const CodeValues kNotedValues[] = {
    {'c', {"-12.50", "$1,234.56", "1e3"}},
    {'C', {"$-1,234.56", "12."}},
    {'w', {"1,000", "2.0"}},
    {'#', {"1e3", "1,234.5"}},
    {'n', {"123 45 6789", "111-22-3333"}},
    {'N', {"111-22-3333", "12 3456789"}},
    {'T', {"3", "EIN", ""}},
    {'d', {"13/01/2019", "02302019"}},
    {'b', {"13/45/1990"}},
    {'y', {"abc", "1"}},
    {'O', {"z", "G"}},
    {'o', {"1Z", "9A"}},
    {'h', {"2Z", "3A"}},
    {'p', {"13", "7"}},
};
// Values that the rules reject, by code.
const CodeValues kRejectedValues[] = {
    {'c', {"(5.00)", "1,2345", "12.5.0"}},
    {'C', {"12-3", "ABC"}},
    {'w', {"2.5", "ten"}},
    {'#', {"12%"}},
    {'I', {"2", "MAYBE"}},
    {'n', {"12345678", "12345678A"}},
    {'N', {"1234", "12-34567890"}},
    {'D', {"13/01/2019", ""}},
    {'Y', {"019", ""}},
    {'u', {"100", "-1", "ab"}},
    {'g', {"0", "03", "10"}},
};

// Linear search that returns the first entry with the code, or nullptr when the table has none;
// callers take nullptr as no special values for that code.
template <std::size_t N>
const CodeValues* ValuesOf(const CodeValues (&table)[N], char code) {
    for (const CodeValues& entry : table) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

std::string Digits(Random& r, int n) {
    std::string s;
    // Leading zeros are kept, so the result always has exactly n characters.
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Below(10));
    return s;
}

std::string Amount(Random& r, bool allowNegative) {
    // One amount in five draws up to 999999 dollars, the rest up to 99999, and cents are always
    // two digits. The switch then gives a grouped dollar amount, an empty value, or (two cases in
    // four) a plain decimal, which is negative one time in three when allowNegative is set.
    const unsigned dollars = r.Below(5) == 0 ? r.Below(1000000) : r.Below(100000);
    std::string whole = std::to_string(dollars);
    const std::string cents = Digits(r, 2);
    switch (r.Below(4)) {
        case 0: {  // "$12,345.67"
            std::string grouped;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                // A comma goes before each digit that has a multiple of three digits after it: for
                // 12345, i = 2 leaves 3 digits, giving $12,345 and the cents.
                if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
                grouped += whole[i];
            }
            return "$" + grouped + "." + cents;
        }
        case 1:
            return "";
        default:
            return (allowNegative && r.Below(3) == 0 ? "-" : "") + whole + "." + cents;
    }
}

std::string FreeText(Random& r, const std::string& caption) {
    // Caption tests run in this order and the first match wins, so a caption with both "Name" and
    // "City" gets a person's name; "ddress" matches both Address and address. A caption that
    // matches nothing gets an empty value one time in three, otherwise 1 to 8 digits.
    if (caption.find("name") != std::string::npos || caption.find("Name") != std::string::npos)
        return std::string(r.Pick(kFirstNames)) + " " + r.Pick(kLastNames);
    if (caption.find("ddress") != std::string::npos)
        return std::to_string(1 + r.Below(9999)) + " " + r.Pick(kStreets);
    if (caption.find("City") != std::string::npos) return r.Pick(kCities);
    if (caption.find("State") != std::string::npos) return r.Pick(kStates);
    if (caption.find("Zip") != std::string::npos) return Digits(r, 5);
    if (r.Below(3) == 0) return "";
    return Digits(r, 1 + r.Below(8));
}

std::string Ssn(Random& r) {
    // Half the numbers are dashed as 3-2-4 digits and half are nine bare digits.
    return r.Below(2) ? Digits(r, 3) + "-" + Digits(r, 2) + "-" + Digits(r, 4) : Digits(r, 9);
}

std::string Date(Random& r, bool twoDigitYear) {
    // Days stop at 28, so every month and day pair is a real date. Four-digit years run 1950 to
    // 2019, and two-digit years run 00 to 99.
    const unsigned m = 1 + r.Below(12), d = 1 + r.Below(28);
    const unsigned y = twoDigitYear ? r.Below(100) : 1950 + r.Below(70);
    char buffer[16];
    // Half the dates use slashes with unpadded month and day, and half are packed with zero
    // padding: month 3, day 7, year 1985 gives 3/7/1985 or 03071985. The 16-byte buffer holds the
    // longest form, 10 characters plus the terminator.
    if (r.Below(2))
        std::snprintf(buffer, sizeof buffer, twoDigitYear ? "%u/%u/%02u" : "%u/%u/%04u", m, d, y);
    else
        std::snprintf(buffer, sizeof buffer, twoDigitYear ? "%02u%02u%02u" : "%02u%02u%04u", m, d,
                      y);
    return buffer;
}

std::string Value(Random& r, char code, const std::string& caption) {
    // The empty string appears twice, so an indicator is empty two times in nine.
    static const char* const kIndicators[] = {"Y", "N", "", "", "X", "1", "0", "YES", "no"};
    // Each case gives a value the rules accept for its code; a code not listed gets two digits.
    switch (code) {
        case '$':
            return FreeText(r, caption);
        case 'c':
            return Amount(r, false);
        case 'C':
            return Amount(r, true);
        case 'w':
            return std::to_string(r.Below(5000));
        case '#':
            return std::to_string(r.Below(1000)) + "." + Digits(r, 3);
        case 'I':
            return r.Pick(kIndicators);
        case 'n':
            return Ssn(r);
        case 'N':
            return r.Below(3) == 0 ? Digits(r, 2) + "-" + Digits(r, 7) : Ssn(r);
        case 'T':
            return std::to_string(1 + r.Below(2));
        case 'D':
            return Date(r, false);
        case 'd':
            // One value in three is empty; the rest are dates whose year has two or four digits,
            // chosen at random.
            return r.Below(3) == 0 ? "" : Date(r, r.Below(2));
        case 'b':
            return Date(r, false);
        case 'Y':
            return std::to_string(10 + r.Below(10));
        case 'y':
            return r.Below(2) ? "" : "2019";
        case 'u':
            return std::to_string(r.Below(100));
        case 'O':
            // 'O' gives one letter from A to F, 'o' gives 1A to 1K, and 'h' gives 2A to 2I.
            return std::string(1, static_cast<char>('A' + r.Below(6)));
        case 'o':
            return "1" + std::string(1, static_cast<char>('A' + r.Below(11)));
        case 'h':
            return "2" + std::string(1, static_cast<char>('A' + r.Below(9)));
        case 'p':
            return Digits(r, 2);
        case 'g':
            return std::to_string(1 + r.Below(9));
        default:
            return Digits(r, 2);
    }
}

template <std::size_t N>
std::optional<std::string> SometimesFrom(Random& r, const CodeValues (&table)[N], char code,
                                         unsigned oneIn) {
    // The null check comes before the draw, so a code with no table entry consumes no random
    // number. A listed code gets a special value with a chance of one in oneIn, and that value is
    // then picked evenly from the entry.
    const CodeValues* values = ValuesOf(table, code);
    if (values == nullptr || r.Below(oneIn) != 0) return std::nullopt;
    return std::string(values->values[r.Below(static_cast<unsigned>(values->values.size()))]);
}

std::string RequestedValue(Random& r, const ExtractRequest& request, char code,
                           const std::string& caption) {
    // The order matters: a rejected value (one in twelve) goes before a noted one, which goes
    // before awkward free text (one '$' value in five). Each test draws from the same stream, so
    // reordering them changes every later value in the file.
    if (request.rejected) {
        if (auto value = SometimesFrom(r, kRejectedValues, code, 12)) return *value;
    }
    if (request.awkward) {
        if (auto value = SometimesFrom(r, kNotedValues, code, request.notedOneIn)) return *value;
        if (code == '$' && r.Below(5) == 0) return r.Pick(kAwkwardTexts);
    }
    return Value(r, code, caption);
}

// A value every rule accepts and that is not empty.
std::string NonEmptyValue(char code) {
    // Used only when every supplied value of a record came out empty. Each entry is a fixed,
    // non-empty value that the rules accept, and a code missing from the table falls back to "1".
    static const CodeValues kValues[] = {
        {'$', {"EMPTY RECORD"}},
        {'c', {"0.00"}},
        {'C', {"0.00"}},
        {'#', {"0.5"}},
        {'w', {"0"}},
        {'I', {"N"}},
        {'n', {"987654321"}},
        {'N', {"987654321"}},
        {'T', {"2"}},
        {'D', {"01012019"}},
        {'d', {"01012019"}},
        {'b', {"01011980"}},
        {'Y', {"2019"}},
        {'y', {"2019"}},
        {'u', {"00"}},
        {'O', {"A"}},
        {'o', {"1A"}},
        {'h', {"2A"}},
        {'p', {"01"}},
        {'g', {"1"}},
    };
    const CodeValues* values = ValuesOf(kValues, code);
    return values != nullptr ? std::string(values->values.front()) : std::string("1");
}

}  // namespace

bool WriteExtract(const ExtractRequest& request, std::ostream& out) {
    const auto index = FindFormIndex(request.form);
    if (!index) return false;
    // Each entry starts with the field's type code, and the rest of the string is its caption.
    const std::vector<std::string> fields = FormFields(*index);
    std::vector<std::size_t> supplied;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // An explicit selection wins, and indices past its end count as not supplied. Without a
        // selection, every field is supplied, or only field 0 when firstOnly is set.
        const bool selected = request.selected.empty()
                                  ? (!request.firstOnly || i == 0)
                                  : i < request.selected.size() && request.selected[i];
        if (selected) supplied.push_back(i);
    }
    // The count is padded to three digits, and the bits follow directly after it: 42 fields with
    // fields 0 and 2 supplied give KEY 042 followed by 101 and 39 zeros.
    std::string count = std::to_string(fields.size());
    count.insert(0, 3 - count.size(), '0');
    std::string bits(fields.size(), '0');
    for (const std::size_t i : supplied) bits[i] = '1';
    out << "FORM " << request.form << "\r\nKEY " << count << bits << "\r\n{BEGIN DATA}\r\n";

    // Seeded once for the whole file, so each record continues the same stream.
    Random random(request.seed);
    std::string block;
    // Reused across records; every slot is overwritten for each record.
    std::vector<std::string> values(supplied.size());
    for (long long record = 0; record < request.records; ++record) {
        bool allEmpty = true;
        for (std::size_t k = 0; k < supplied.size(); ++k) {
            const std::string& entry = fields[supplied[k]];
            // Values follow the ascending catalogue order of the supplied fields.
            values[k] = RequestedValue(random, request, entry[0], entry.substr(1));
            allEmpty = allEmpty && values[k].empty();
        }
        // A sheet leaves out a row without a value; the extract's record is kept.
        if (allEmpty && !request.firstOnly) values[0] = NonEmptyValue(fields[supplied[0]][0]);
        for (const std::string& value : values) {
            block += value;
            block += "\r\n";
        }
        // The output is buffered and written once the buffer passes 1 MiB, which bounds memory for
        // large record counts while keeping writes large.
        if (block.size() > (1u << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block << "{END DATA}\r\n";
    // A stream that failed on an earlier write stays failed, so this one check covers all the
    // writes.
    return static_cast<bool>(out);
}

// The extract as a string; the result of WriteExtract is not checked here.
std::string ExtractText(const ExtractRequest& request) {
    std::ostringstream out;
    WriteExtract(request, out);
    return out.str();
}

}  // namespace ql::bench
