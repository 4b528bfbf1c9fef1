#pragma once
// The per-user value TextDirectory under QUILLORY, key path Import\QL2019: the
// registry on Windows, QUILLORY/Import.ini in the user's configuration folder elsewhere.

#include <string>
#include <utility>

#include "extract/Ports.h"

namespace ql {

class TextDirectoryStore : public ITextDirectoryStore {
public:
    TextDirectoryStore() = default;
#ifdef _WIN32
    // Tests: a key path under HKEY_CURRENT_USER that takes the hive's place, so that the
    // user's own value is never touched.
    explicit TextDirectoryStore(std::string root) : root_(std::move(root)) {}
#endif
    void SetTextDirectory(const std::string& folder) override;

private:
#ifdef _WIN32
    std::string root_;
#endif
};

#ifdef _WIN32
// Reads the value back (empty when absent) from the hive or from the stand-in `root`; for
// tests and diagnostics.
std::string ReadTextDirectory(const std::string& root = {});
#else
// Reads the value back (empty when absent); for tests and diagnostics.
std::string ReadTextDirectory();
#endif

}  // namespace ql
