#pragma once
// Large memory pages for a large table read at random places (the first records of TINs):
// the processor then finds most addresses without walking the page tables. Only the system
// can give them, so the core asks through advice that a program installs at its start
// (the platform's PreferLargePages); without any, memory stays as it comes.

#include <cstddef>

namespace ql {

using LargePagesAdvice = void (*)(char* data, std::size_t size);

// Installed once, before any run; nullptr takes it back.
void InstallLargePagesAdvice(LargePagesAdvice advice);

// Asks for large pages over the memory [data, data + size), which is not yet touched.
void AdviseLargePages(void* data, std::size_t size);

}  // namespace ql
