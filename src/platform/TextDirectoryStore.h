#pragma once
// The per-user value TextDirectory under QUILLORY, key path Import\QL2019: the
// registry on Windows, QUILLORY/Import.ini in the user's configuration folder elsewhere.

#include <string>

#include "extract/Ports.h"

namespace ql {

class TextDirectoryStore : public ITextDirectoryStore {
public:
    void SetTextDirectory(const std::string& folder) override;
};

// Reads the value back (empty when absent); for tests and diagnostics.
std::string ReadTextDirectory();

}  // namespace ql
