#pragma once
// One output record as one line of comma-separated values.

#include <string>
#include <vector>

namespace ql {

// Values joined with ","; a value holding a comma, a double quote or a byte of
// code 1..32 is quoted with inner quotes doubled; a record of one empty value is "".
std::string JoinCommaText(const std::vector<std::string>& values);
void AppendCommaText(std::string& out, const std::vector<std::string>& values);
// The comma text of `values` and CR LF: one line of an import file.
void AppendCommaLine(std::string& out, const std::vector<std::string>& values);

// The most bytes the comma text of `values` can take.
std::size_t CommaTextBound(const std::vector<std::string>& values);
// Writes the comma text of `values` at `out`, which has room for CommaTextBound bytes;
// returns the end of what it wrote.
char* WriteCommaText(char* out, const std::vector<std::string>& values);

}  // namespace ql
