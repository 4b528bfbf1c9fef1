// Writes a deterministic synthetic data extract for benchmarks: every field of the
// form selected, realistic values for every field type code.
//
//   ql-bench-generate FORM RECORDS OUTPUT [SEED]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue/uSchema.h"

namespace {

// Small, fast, deterministic generator (xorshift64*).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    std::uint64_t state_;
};

const char* const kFirstNames[] = {"JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER",
                                   "MICHAEL", "LINDA", "DAVID", "ELIZABETH", "José", "ZOË"};
const char* const kLastNames[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA",
                                  "MILLER", "DAVIS", "RODRIGUEZ", "O'NEIL", "MARTINEZ", "LEE"};
const char* const kStreets[] = {"MAIN ST", "OAK AVE", "PINE RD", "MAPLE DR", "CEDAR LN",
                                "ELM ST", "WASHINGTON BLVD", "LAKE SHORE DR"};
const char* const kCities[] = {"SPRINGFIELD", "RIVERSIDE", "FRANKLIN", "GREENVILLE", "BRISTOL",
                               "CLINTON", "FAIRVIEW", "SALEM"};
const char* const kStates[] = {"IL", "CA", "TX", "NY", "OH", "PA", "GA", "WA"};

std::string Digits(Random& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Below(10));
    return s;
}

std::string Amount(Random& r, bool allowNegative) {
    const unsigned dollars = r.Below(5) == 0 ? r.Below(1000000) : r.Below(100000);
    std::string whole = std::to_string(dollars);
    const std::string cents = Digits(r, 2);
    switch (r.Below(4)) {
        case 0: {  // "$12,345.67"
            std::string grouped;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
                grouped += whole[i];
            }
            return "$" + grouped + "." + cents;
        }
        case 1: return "";
        default:
            return (allowNegative && r.Below(3) == 0 ? "-" : "") + whole + "." + cents;
    }
}

std::string FreeText(Random& r, const std::string& caption) {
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
    return r.Below(2) ? Digits(r, 3) + "-" + Digits(r, 2) + "-" + Digits(r, 4) : Digits(r, 9);
}

std::string Date(Random& r, bool twoDigitYear) {
    const unsigned m = 1 + r.Below(12), d = 1 + r.Below(28);
    const unsigned y = twoDigitYear ? r.Below(100) : 1950 + r.Below(70);
    char buffer[16];
    if (r.Below(2))
        std::snprintf(buffer, sizeof buffer, twoDigitYear ? "%u/%u/%02u" : "%u/%u/%04u", m, d, y);
    else
        std::snprintf(buffer, sizeof buffer, twoDigitYear ? "%02u%02u%02u" : "%02u%02u%04u", m, d, y);
    return buffer;
}

std::string Value(Random& r, char code, const std::string& caption) {
    static const char* const kIndicators[] = {"Y", "N", "", "", "X", "1", "0", "YES", "no"};
    switch (code) {
        case '$': return FreeText(r, caption);
        case 'c': return Amount(r, false);
        case 'C': return Amount(r, true);
        case 'w': return std::to_string(r.Below(5000));
        case '#': return std::to_string(r.Below(1000)) + "." + Digits(r, 3);
        case 'I': return r.Pick(kIndicators);
        case 'n': return Ssn(r);
        case 'N': return r.Below(3) == 0 ? Digits(r, 2) + "-" + Digits(r, 7) : Ssn(r);
        case 'T': return std::to_string(1 + r.Below(2));
        case 'D': return Date(r, false);
        case 'd': return r.Below(3) == 0 ? "" : Date(r, r.Below(2));
        case 'b': return Date(r, false);
        case 'Y': return std::to_string(10 + r.Below(10));
        case 'y': return r.Below(2) ? "" : "2019";
        case 'u': return std::to_string(r.Below(100));
        case 'O': return std::string(1, static_cast<char>('A' + r.Below(6)));
        case 'o': return "1" + std::string(1, static_cast<char>('A' + r.Below(11)));
        case 'h': return "2" + std::string(1, static_cast<char>('A' + r.Below(9)));
        case 'p': return Digits(r, 2);
        case 'g': return std::to_string(1 + r.Below(9));
        default: return Digits(r, 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: ql-bench-generate FORM RECORDS OUTPUT [SEED [all|first]]\n";
        return 2;
    }
    const std::string form = argv[1];
    const long long records = std::atoll(argv[2]);
    const auto index = ql::FindFormIndex(form);
    if (!index || *index < ql::kFirstOfferedForm || records < 0) {
        std::cerr << "unknown form or bad record count\n";
        return 2;
    }
    Random random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 2019);
    std::vector<std::string> fields = ql::FormFields(*index);
    // "first": only the form's first field is supplied, so that the import file, which
    // holds every field, is many times the extract.
    const bool firstOnly = argc > 5 && std::string(argv[5]) == "first";
    const std::size_t formFields = fields.size();
    if (firstOnly) fields.resize(1);

    std::ofstream out(argv[3], std::ios::binary);
    std::string count = std::to_string(formFields);
    count.insert(0, 3 - count.size(), '0');
    std::string bits(formFields, '0');
    bits.replace(0, fields.size(), fields.size(), '1');
    out << "FORM " << form << "\r\nKEY " << count << bits << "\r\n{BEGIN DATA}\r\n";
    std::string block;
    for (long long i = 0; i < records; ++i) {
        for (const std::string& entry : fields) {
            block += Value(random, entry[0], entry.substr(1));
            block += "\r\n";
        }
        if (block.size() > (1u << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block << "{END DATA}\r\n";
    return out ? 0 : 1;
}
