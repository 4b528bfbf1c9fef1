#pragma once
// Deterministic synthetic data extracts: realistic values for every field type code, and
// on request values that the rules reject, change or note, and free text with the
// characters a sheet must carry through (Windows-1252 letters, delimiters, quotes).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ql::bench {

struct ExtractRequest {
    std::string form;  // one of the offered forms
    long long records = 0;
    std::uint64_t seed = 2019;
    bool firstOnly = false;  // only the form's first field is supplied
    // Which fields are supplied, by catalogue index; empty: all (or the first).
    std::vector<bool> selected;
    // Values the rules note (signs dropped, separators, unknown codes, duplicates) and
    // free text with Windows-1252 letters, commas, semicolons, quotes and tabs.
    bool awkward = false;
    // One value in this many of a code with noted values is one of them.
    unsigned notedOneIn = 6;
    // Also values the rules reject, about one in twelve.
    bool rejected = false;
};

// Writes the extract, CR LF after every line; false when the stream failed. A record
// never has all its values empty (a sheet skips such a row).
bool WriteExtract(const ExtractRequest& request, std::ostream& out);
std::string ExtractText(const ExtractRequest& request);

}  // namespace ql::bench
