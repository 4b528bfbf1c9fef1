// Writes a data extract out as a sheet of the same records, for the benchmark: the
// supplied fields' captions as the header row, one row per record.
//
//   ql-bench-sheet EXTRACT csv|xlsx OUTPUT

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "SheetFromExtract.h"
#include "sheets/WorkbookWriting.h"

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[2]) != "csv" && std::string(argv[2]) != "xlsx")) {
        std::cerr << "usage: ql-bench-sheet EXTRACT csv|xlsx OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const ql::bench::ExtractRecords records = ql::bench::ReadExtractRecords(content.str());
    ql::bench::SheetLayout layout;
    layout.shuffled = false;
    const std::string bytes =
        std::string(argv[2]) == "csv"
            ? ql::bench::DelimitedSheet(records, layout)
            : ql::WorkbookBytes(ql::bench::WorkbookOfExtract(records, layout));
    std::ofstream out(argv[3], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
