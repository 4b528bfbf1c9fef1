/*
 * Writes the import folder as a string value through IUserRegistry. Each key it opens sits in an
 * OpenKey, so it is closed on every way out, including a throw.
 */
#include "platform/RegistryHandOff.h"

#include <utility>

#include "extract/Failure.h"

namespace ql {

namespace {

// Closes its key when it goes out of scope, whichever way the steps end.
class OpenKey {
public:
    OpenKey(IUserRegistry& registry, IUserRegistry::Key key) : registry_(registry), key_(key) {}
    ~OpenKey() {
        // kNoKey is never passed to CloseKey, so a failed open needs no cleanup.
        if (IsOpen()) registry_.CloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    bool IsOpen() const { return key_ != IUserRegistry::kNoKey; }
    IUserRegistry::Key get() const { return key_; }

private:
    IUserRegistry& registry_;
    IUserRegistry::Key key_;
};

constexpr const char* kVendorKey = "QUILLORY";
constexpr const char* kModuleKeyPath = "Import\\QL2019";
constexpr const char* kValueName = "TextDirectory";

}  // namespace

void WriteTextDirectory(IUserRegistry& registry, const std::string& folder) {
    const IUserRegistry::Key root = registry.Root();
    const OpenKey vendor(registry, registry.OpenOrCreateKey(root, kVendorKey));
    // Declared after vendor, so it is destroyed first and the module key closes before its parent
    // key.
    const OpenKey module(registry,
                         registry.OpenOrCreateKey(vendor.IsOpen() ? vendor.get() : root,
                                                  kModuleKeyPath));
    if (!module.IsOpen()) throw Failure(std::string("Failed to create key ") + kModuleKeyPath);
    if (!registry.SetStringValue(module.get(), kValueName, folder)) {
        throw Failure(std::string("Failed to set data for '") + kValueName + "'");
    }
}

}  // namespace ql
