#pragma once
// The 1098-E example extract's KEY line: 19 fields, of which 0, 11 and 14 are selected
// (name line 1, the taxpayer id and box 1).

#include <string>

namespace ql::testing {

inline const std::string kKeyBits1098E = "1000000000010010000";
inline const std::string kKey1098E = "KEY 019" + kKeyBits1098E;

}  // namespace ql::testing
