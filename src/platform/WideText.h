#pragma once
// Windows: text is UTF-8 everywhere inside the program and UTF-16 only at the system
// calls. These convert at that border; no Windows header is needed to use them.

#include <string>
#include <string_view>

namespace ql {

// Invalid UTF-8 becomes U+FFFD; the system would refuse such a name anyway.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's text for an error code (GetLastError), as messages quote it: without
// trailing blanks, line breaks or full stop.
std::string WindowsErrorText(unsigned long code);

}  // namespace ql
