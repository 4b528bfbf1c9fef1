#pragma once
// The steps that hand the import file's folder to Quillory through a per-user registry,
// apart from the registry itself: Windows runs them on the real one, tests on a fake.

#include <cstdint>
#include <string>

namespace ql {

class IUserRegistry {
public:
    using Key = std::uintptr_t;
    static constexpr Key kNoKey = 0;

    virtual ~IUserRegistry() = default;
    // The current user's hive (or what stands in for it).
    virtual Key Root() = 0;
    // Opens `path` (backslash-separated) under `parent` with full access, creating each
    // missing key on the way; kNoKey on failure.
    virtual Key OpenOrCreateKey(Key parent, const std::string& path) = 0;
    virtual bool SetStringValue(Key key, const std::string& name, const std::string& value) = 0;
    virtual void CloseKey(Key key) = 0;
};

// QUILLORY under the hive, Import\QL2019 under it, the string value TextDirectory there.
// When QUILLORY can be neither opened nor created, Import\QL2019 goes directly under the
// hive, without a word. Failures: "Failed to create key Import\QL2019",
// "Failed to set data for 'TextDirectory'".
void WriteTextDirectory(IUserRegistry& registry, const std::string& folder);

}  // namespace ql
