// The TextDirectory value in the Windows registry, through the wide registry calls.

#include <windows.h>

#include "platform/RegistryHandOff.h"
#include "platform/TextDirectoryStore.h"
#include "platform/WideText.h"

namespace ql {

namespace {

// AsHandle and AsKey reinterpret the same bits in both directions, so an HKEY passed out through
// AsKey comes back unchanged through AsHandle.
HKEY AsHandle(IUserRegistry::Key key) {
    return reinterpret_cast<HKEY>(key);
}

IUserRegistry::Key AsKey(HKEY key) {
    return reinterpret_cast<IUserRegistry::Key>(key);
}

class Win32UserRegistry : public IUserRegistry {
public:
    // An empty root is HKEY_CURRENT_USER itself; otherwise a key path under it stands in
    // for the hive (tests), created when missing.
    explicit Win32UserRegistry(const std::string& root) {
        if (root.empty()) return;
        root_ = nullptr;  // never the real hive when a stand-in was asked for
        RegCreateKeyExW(HKEY_CURRENT_USER, Widen(root).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &root_, nullptr);
    }
    ~Win32UserRegistry() override {
        if (root_ != nullptr && root_ != HKEY_CURRENT_USER) RegCloseKey(root_);
    }
    Win32UserRegistry(const Win32UserRegistry&) = delete;
    Win32UserRegistry& operator=(const Win32UserRegistry&) = delete;

    Key Root() override { return AsKey(root_); }

    Key OpenOrCreateKey(Key parent, const std::string& path) override {
        // A missing parent propagates, so once one OpenOrCreateKey fails every deeper call returns
        // kNoKey without touching the registry.
        if (parent == kNoKey) return kNoKey;
        HKEY key = nullptr;
        const LSTATUS status = RegCreateKeyExW(AsHandle(parent), Widen(path).c_str(), 0, nullptr,
                                               REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                               &key, nullptr);
        return status == ERROR_SUCCESS ? AsKey(key) : kNoKey;
    }

    bool SetStringValue(Key key, const std::string& name, const std::string& value) override {
        const std::wstring text = Widen(value);
        // REG_SZ data is sized in bytes and must include the terminating wide NUL: a 4-character
        // value gives (4 + 1) * 2 = 10 bytes.
        const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(AsHandle(key), Widen(name).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              bytes) == ERROR_SUCCESS;
    }

    void CloseKey(Key key) override { RegCloseKey(AsHandle(key)); }

private:
    // Stays HKEY_CURRENT_USER only when the constructor was given an empty root.
    HKEY root_ = HKEY_CURRENT_USER;
};

}  // namespace

void TextDirectoryStore::SetTextDirectory(const std::string& folder) {
    Win32UserRegistry registry(root_);
    WriteTextDirectory(registry, folder);
}

std::string ReadTextDirectory(const std::string& root) {
    const std::wstring key = Widen(root.empty() ? "QUILLORY\\Import\\QL2019"
                                                : root + "\\QUILLORY\\Import\\QL2019");
    DWORD size = 0;
    // A first call without a buffer only asks for the size in bytes; an absent key or value, or
    // one that is not REG_SZ, fails here and gives an empty result.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"TextDirectory", RRF_RT_REG_SZ, nullptr,
                     nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    // The size is in bytes and counts the terminator, so dividing by sizeof(wchar_t) gives a
    // buffer of characters with room for it.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"TextDirectory", RRF_RT_REG_SZ, nullptr,
                     value.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    // The second call reports the bytes it actually wrote; the trailing NULs are then stripped so
    // the terminator never reaches the UTF-8 text.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return Narrow(value);
}

}  // namespace ql
