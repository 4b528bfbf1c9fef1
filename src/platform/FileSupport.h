#pragma once
// What the per-system file code shares: failure messages and a memory hint.

#include <cstddef>
#include <string>

namespace ql {

// A system message as messages quote it: without trailing blanks, line breaks or
// full stops.
std::string QuotedReason(std::string text);
std::string SystemReason(int error);

// "Cannot open file \"<full path>\". <reason>"
[[noreturn]] void CannotOpen(const std::string& path, const std::string& reason);
// "Cannot create file \"<full path>\". <reason>"
[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason);

// Asks for large pages behind a big buffer that is about to be filled: far fewer page
// faults for an extract of hundreds of megabytes. Only a hint; ignored where unsupported.
void PreferLargePages(char* data, std::size_t size);

}  // namespace ql
