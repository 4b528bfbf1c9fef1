#pragma once
// Tests run in the plain C locale, whatever the machine's: the environment (inherited by
// the programs a test starts) and the C library. A test that needs other regional
// settings passes them itself.

#include <clocale>
#include <cstdlib>

namespace ql::testing {

inline void UsePlainLocale() {
#ifdef _WIN32
    _putenv_s("LC_ALL", "C");
    _putenv_s("LANGUAGE", "");
#else
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
#endif
    std::setlocale(LC_ALL, "C");
}

}  // namespace ql::testing
