/*
 * Keeps files, the text-directory setting and progress reports in plain public fields so a test
 * can set them up and then inspect them. MemoryFileSystem either replaces a file whole or, when
 * pendingFiles is set, hands out a MemoryPendingFile. That file appends each Write to the owner's
 * `pending` map and copies the text into `files` on Commit. Setting writeFailure or `failure`
 * makes the write or store call throw a Failure. RecordingFeedback appends every step, progress
 * count and instruction pair in call order, and can answer "stop" through stopAt.
 */
#pragma once
// In-memory stand-ins for the files, the TextDirectory store and the run feedback.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/Failure.h"
#include "extract/Ports.h"

namespace ql::testing {

class MemoryFileSystem : public IFileSystem {
public:
    // Keyed by the path exactly as passed in, with no normalising, so a lookup must use the same
    // spelling.
    std::map<std::string, std::string> files;
    // When set, ReplaceFile fails with this message and leaves the files alone.
    std::optional<std::string> writeFailure;
    // Counted before the failure check, so a write that throws still adds one.
    int writes = 0;
    // With pending files, lines are streamed into them; the names of those not yet
    // committed are in `pending`.
    bool pendingFiles = false;
    std::map<std::string, std::string> pending;
    // Counts Write calls across every pending file together, not per path.
    std::size_t pendingWrites = 0;

    std::unique_ptr<IPendingFile> BeginFile(const std::string& path, const std::string&) override;

    std::string ReadWholeFile(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end()) {
            // The "/mem/" prefix appears only in this message; the map key itself has no prefix.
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

class MemoryPendingFile : public IPendingFile {
public:
    MemoryPendingFile(MemoryFileSystem& owner, std::string path)
        : owner_(owner), path_(std::move(path)) {
        // operator[] creates an empty entry, so the path shows in `pending` even before its first
        // Write.
        owner_.pending[path_];
    }
    // Destruction drops the entry whether or not Commit ran, so an uncommitted file leaves nothing
    // in `files`.
    ~MemoryPendingFile() override { owner_.pending.erase(path_); }
    bool Write(std::string_view bytes) override {
        ++owner_.pendingWrites;
        owner_.pending[path_] += bytes;
        return true;
    }
    void Commit() override {
        ++owner_.writes;
        // On failure `files` keeps its old content for this path, but `writes` has already gone
        // up.
        if (owner_.writeFailure) throw Failure(*owner_.writeFailure);
        owner_.files[path_] = owner_.pending[path_];
    }

private:
    MemoryFileSystem& owner_;
    std::string path_;
};

inline std::unique_ptr<IPendingFile> MemoryFileSystem::BeginFile(const std::string& path,
                                                                 const std::string&) {
    // Returns null unless the test turned pending files on.
    if (!pendingFiles) return nullptr;
    return std::make_unique<MemoryPendingFile>(*this, path);
}

class MemoryStore : public ITextDirectoryStore {
public:
    std::optional<std::string> textDirectory;
    std::optional<std::string> failure;

    void SetTextDirectory(const std::string& folder) override {
        // Throws before assigning, so textDirectory keeps whatever it held before the call.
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
        // Counts only the Converting entries, so repeated conversions in one run each add one.
        for (const Step step : steps) count += step == Step::Converting ? 1 : 0;
        return count;
    }
    bool ReportProgress(std::size_t done, std::size_t all) override {
        progress.push_back(done);
        total = all;
        // With stopAt = 5, done = 4 returns true and done = 5 or more returns false; without
        // stopAt it always returns true.
        return !(stopAt && done >= *stopAt);
    }
    void ShowImportInstructions(const std::string& caption, const std::string& text) override {
        instructions.emplace_back(caption, text);
    }
};

}  // namespace ql::testing
