// Writes a deterministic synthetic data extract for benchmarks: every field of the
// form selected, realistic values for every field type code.
//
//   ql-bench-generate FORM RECORDS OUTPUT [SEED [all|first|noted|rejected]]
//
// "noted": all fields, with many values that the rules note (signs dropped, amounts as
// written, TIN separators, a few shared TINs): a report with a notice in most records.
// "rejected": the same, and about one value in twelve of the codes that can be rejected
// is: a report with many errors as well.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "ExtractGenerator.h"
#include "catalogue/uSchema.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: ql-bench-generate FORM RECORDS OUTPUT "
                     "[SEED [all|first|noted|rejected]]\n";
        return 2;
    }
    ql::bench::ExtractRequest request;
    request.form = argv[1];
    request.records = std::atoll(argv[2]);
    const auto index = ql::FindFormIndex(request.form);
    if (!index || *index < ql::kFirstOfferedForm || request.records < 0) {
        std::cerr << "unknown form or bad record count\n";
        return 2;
    }
    request.seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 2019;
    // "first": only the form's first field is supplied, so that the import file, which
    // holds every field, is many times the extract.
    const std::string fields = argc > 5 ? argv[5] : "all";
    request.firstOnly = fields == "first";
    request.awkward = fields == "noted" || fields == "rejected";
    request.rejected = fields == "rejected";
    request.notedOneIn = 2;
    std::ofstream out(argv[3], std::ios::binary);
    return ql::bench::WriteExtract(request, out) ? 0 : 1;
}
