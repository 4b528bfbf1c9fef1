/*
 * Tests WriteTextDirectory against FakeRegistry, an in-memory IUserRegistry that logs each open,
 * set and close as text, and can be told to fail chosen key paths or every value write. The fake
 * hands out integer handles mapped to full backslash-joined paths, stores values under
 * "path|name", and counts keys opened minus keys closed. The tests check the order of calls, and
 * the fallback to the hive when QUILLORY cannot be opened. They also check the message each
 * failing step throws, and that openKeys ends at zero even when a later step fails.
 */
#include "platform/RegistryHandOff.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "extract/Failure.h"

namespace ql {
namespace {

// A registry in memory that records every call and fails the keys it is told to.
class FakeRegistry : public IUserRegistry {
public:
    // Paths are matched after joining. "QUILLORY\\Import\\QL2019" fails only the nested open,
    // while "Import\\QL2019" fails only the open made straight under the hive.
    std::set<std::string> failingKeys;  // full paths that can be neither opened nor created
    bool failValues = false;
    std::vector<std::string> calls;
    std::map<std::string, std::string> values;  // "key path|name" -> value
    // Goes up only for a successful OpenOrCreateKey and down on every CloseKey; Root is never
    // counted, so a balanced run ends at 0.
    int openKeys = 0;

    // The root's path is empty, so Join gives its children their relative path with no leading
    // backslash.
    Key Root() override { return Remember(""); }
    Key OpenOrCreateKey(Key parent, const std::string& path) override {
        const std::string full = Join(paths_.at(parent), path);
        calls.push_back("open " + full);
        // A failing key gets no handle and is not counted in openKeys.
        if (failingKeys.count(full) != 0) return kNoKey;
        ++openKeys;
        return Remember(full);
    }
    bool SetStringValue(Key key, const std::string& name, const std::string& value) override {
        calls.push_back("set " + paths_.at(key) + "|" + name);
        if (failValues) return false;
        values[paths_.at(key) + "|" + name] = value;
        return true;
    }
    void CloseKey(Key key) override {
        calls.push_back("close " + paths_.at(key));
        --openKeys;
    }

private:
    std::map<Key, std::string> paths_;
    // Handles start at 1 and are never reused, so paths_.at throws for any handle this fake did
    // not return.
    Key next_ = 1;

    Key Remember(const std::string& path) {
        paths_[next_] = path;
        return next_++;
    }
    static std::string Join(const std::string& parent, const std::string& path) {
        return parent.empty() ? path : parent + "\\" + path;
    }
};

// Turns a thrown Failure into its message, and a normal return into "no failure", so each case
// compares one string.
std::string FailureOf(FakeRegistry& registry, const std::string& folder) {
    try {
        WriteTextDirectory(registry, folder);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(RegistryHandOff, OpensQuilloryThenImportQL2019AndSetsTheValue) {
    FakeRegistry registry;
    WriteTextDirectory(registry, "C:\\Data\\");
    EXPECT_EQ(registry.calls, (std::vector<std::string>{
                                  "open QUILLORY",
                                  "open QUILLORY\\Import\\QL2019",
                                  "set QUILLORY\\Import\\QL2019|TextDirectory",
                                  "close QUILLORY\\Import\\QL2019",
                                  "close QUILLORY",
                              }));
    EXPECT_EQ(registry.values.at("QUILLORY\\Import\\QL2019|TextDirectory"), "C:\\Data\\");
}

TEST(RegistryHandOff, WithoutQuilloryTheKeyPathGoesUnderTheHiveWithoutAWord) {
    FakeRegistry registry;
    registry.failingKeys = {"QUILLORY"};
    WriteTextDirectory(registry, "C:\\Data\\");
    EXPECT_EQ(registry.values, (std::map<std::string, std::string>{
                                   {"Import\\QL2019|TextDirectory", "C:\\Data\\"}}));
    // The failed QUILLORY open is not counted, and the hive-level key is opened and closed, so the
    // count returns to 0.
    EXPECT_EQ(registry.openKeys, 0);
}

// Each failure has its message and ends the steps there; every key opened is closed.
TEST(RegistryHandOff, FailuresAndTheirMessages) {
    struct Case {
        std::set<std::string> failingKeys;
        bool failValues;
        const char* message;
    };
    // The first two cases report the relative path Import\\QL2019, not the full one. The third
    // opens both keys but fails the write.
    const Case cases[] = {
        {{"QUILLORY\\Import\\QL2019"}, false, "Failed to create key Import\\QL2019"},
        {{"QUILLORY", "Import\\QL2019"}, false, "Failed to create key Import\\QL2019"},
        {{}, true, "Failed to set data for 'TextDirectory'"},
    };
    for (const Case& c : cases) {
        FakeRegistry registry;
        registry.failingKeys = c.failingKeys;
        registry.failValues = c.failValues;
        EXPECT_EQ(FailureOf(registry, "C:\\x\\"), c.message);
        // An empty map shows that no value was written before the failure.
        EXPECT_TRUE(registry.values.empty());
        EXPECT_EQ(registry.openKeys, 0);
    }
}

}  // namespace
}  // namespace ql
