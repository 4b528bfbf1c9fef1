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
    // Tests: a stand-in for the user's own place, so that the user's value is never
    // touched. On Windows a key path under HKEY_CURRENT_USER that takes the hive's place;
    // elsewhere a folder that takes the configuration folder's place.
    explicit TextDirectoryStore(std::string root) : root_(std::move(root)) {}
    void SetTextDirectory(const std::string& folder) override;

private:
    std::string root_;
};

// Reads the value back (empty when absent) from the user's place or from the stand-in
// `root`; for tests and diagnostics.
std::string ReadTextDirectory(const std::string& root = {});

}  // namespace ql
