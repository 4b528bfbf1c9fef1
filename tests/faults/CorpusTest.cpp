// The fuzzers' seed extracts do what their names say, and every seed and every input a
// fuzzer once failed on (fuzz/regressions/) passes the fuzz targets' own checks: the
// targets' code runs here as an ordinary test, in every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliMain.h"

extern "C" int FuzzExtractOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int FuzzValuesOneInput(const std::uint8_t* data, std::size_t size);

namespace ql {
namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = QL_FUZZ_DIR;

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// What the console shows for each kind of seed, by the name's first word: the start of
// the message ("" for a verified extract).
const std::map<std::string, std::string> kSeedKinds = {
    {"valid", ""},
    {"f1", "FORM segment not found.\n\nEXTRACT = "},
    {"f2", "FORM "},
    {"k1", "KEY segment not found.\n\nEXTRACT = "},
    {"k2", "Bad KEY segment.\n\nEXTRACT = "},
    {"k3", "KEY segment checksum error.\n\nEXTRACT = "},
    {"k4", ""},  // begins with the form name
    {"d1", "{BEGIN DATA} not found.\n\nEXTRACT = "},
    {"d2", "{END DATA} not found.\n\nEXTRACT = "},
    {"d3", "{END DATA} precedes {BEGIN DATA}.\n\nEXTRACT = "},
    {"d4", "No fields selected?\n\nEXTRACT = "},
    {"d5", "Field allocation error.\n\nTotal fields required per record = "},
    {"value", "EXTRACT = "},
};

// The part of the message that tells the kinds apart beyond its start.
bool HasKindMark(const std::string& kind, const std::string& err) {
    if (kind == "f2") return err.find(" not found.\n\nEXTRACT = ") != std::string::npos;
    if (kind == "k4")
        return err.find(" (2019) checksum error in KEY segment.\n\n") != std::string::npos;
    if (kind == "value") return err.find("\n\nRecord # ") != std::string::npos;
    return true;
}

TEST(SeedCorpus, EveryExtractSeedDoesWhatItsNameSays) {
    const std::vector<fs::path> seeds = FilesIn(kFuzzDir / "corpus" / "extract");
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        const std::string name = seed.filename().string();
        const std::string kind = name.substr(0, name.find('_'));
        ASSERT_TRUE(kSeedKinds.count(kind)) << name << ": name begins with an unknown kind";
        std::ostringstream out;
        std::ostringstream err;
        const int exitCode = RunCli({"verify", "--no-save", seed.string()}, out, err);
        if (kind == "valid") {
            EXPECT_EQ(exitCode, 0) << name << "\n" << err.str();
            continue;
        }
        EXPECT_EQ(exitCode, 1) << name;
        EXPECT_TRUE(err.str().starts_with(kSeedKinds.at(kind)) && HasKindMark(kind, err.str()))
            << name << "\n"
            << err.str();
    }
}

void ReplayEvery(const std::vector<fs::path>& inputs,
                 int (*target)(const std::uint8_t*, std::size_t)) {
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::string bytes = ReadBytes(input);
        // A failed check inside the target stops this test program.
        target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

// The seeds of a target; a test that replays them fails when there are none, rather than
// pass without checking anything. Regressions come only when a fuzzer has failed.
std::vector<fs::path> SeedsOf(const char* target) {
    std::vector<fs::path> seeds = FilesIn(kFuzzDir / "corpus" / target);
    EXPECT_FALSE(seeds.empty()) << "no seeds in " << (kFuzzDir / "corpus" / target).string();
    return seeds;
}

TEST(SeedCorpus, ExtractTargetChecksHoldForSeedsAndRegressions) {
    ReplayEvery(SeedsOf("extract"), FuzzExtractOneInput);
    ReplayEvery(FilesIn(kFuzzDir / "regressions" / "extract"), FuzzExtractOneInput);
}

TEST(SeedCorpus, ValueTargetChecksHoldForSeedsAndRegressions) {
    ReplayEvery(SeedsOf("values"), FuzzValuesOneInput);
    ReplayEvery(FilesIn(kFuzzDir / "regressions" / "values"), FuzzValuesOneInput);
}

}  // namespace
}  // namespace ql
