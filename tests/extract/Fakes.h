#pragma once
// In-memory stand-ins for the files, the TextDirectory store and the run feedback.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "extract/Failure.h"
#include "extract/Ports.h"

namespace ql::testing {

class MemoryFileSystem : public IFileSystem {
public:
    std::map<std::string, std::string> files;
    // When set, ReplaceFile fails with this message and leaves the files alone.
    std::optional<std::string> writeFailure;
    int writes = 0;

    std::string ReadWholeFile(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end()) {
            throw Failure("Cannot open file \"/mem/" + path + "\". No such file or directory");
        }
        return found->second;
    }
    bool IsExistingFile(const std::string& path) override { return files.count(path) != 0; }
    void ReplaceFile(const std::string& path, std::string_view bytes) override {
        ++writes;
        if (writeFailure) throw Failure(*writeFailure);
        files[path] = std::string(bytes);
    }
};

class MemoryStore : public ITextDirectoryStore {
public:
    std::optional<std::string> textDirectory;
    std::optional<std::string> failure;

    void SetTextDirectory(const std::string& folder) override {
        if (failure) throw Failure(*failure);
        textDirectory = folder;
    }
};

class RecordingFeedback : public IVerificationFeedback {
public:
    std::vector<Step> steps;
    std::vector<std::size_t> progress;
    std::size_t total = 0;
    // ReportProgress answers false once `done` reaches this.
    std::optional<std::size_t> stopAt;
    std::vector<std::pair<std::string, std::string>> instructions;

    void EnterStep(Step step) override { steps.push_back(step); }
    int Conversions() const {
        int count = 0;
        for (const Step step : steps) count += step == Step::Converting ? 1 : 0;
        return count;
    }
    bool ReportProgress(std::size_t done, std::size_t all) override {
        progress.push_back(done);
        total = all;
        return !(stopAt && done >= *stopAt);
    }
    void ShowImportInstructions(const std::string& caption, const std::string& text) override {
        instructions.emplace_back(caption, text);
    }
};

}  // namespace ql::testing
