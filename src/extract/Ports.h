#pragma once
// What the verification core needs of its surroundings. The window and the
// console tool implement these; tests and fuzzers use in-memory fakes.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "FileContent.h"

namespace ql {

// A new file written piece by piece under a temporary name beside its final one. Only
// Commit puts it in place; dropped without Commit it leaves nothing behind, so nobody
// ever sees it half written.
class IPendingFile {
public:
    virtual ~IPendingFile() = default;
    // False when the system refused the bytes (a full disk, a size limit): the content is
    // then incomplete and Commit fails.
    virtual bool Write(std::string_view bytes) = 0;
    // Once Write has failed: which file and why ("\"<full path>\": <reason>"); empty
    // where that is not known.
    virtual std::string WriteFailureDetail() const { return {}; }
    // Replaces the file at the final name with the content, as IFileSystem::ReplaceFile
    // does, with its failures: "Cannot create file ..." for a final name that cannot be
    // replaced, "Stream write error" for a content that could not be written.
    virtual void Commit() = 0;
    // As Commit, with `check` run just before the content is put in place, while no other
    // such commit into the same folder is at that step where the system can see to it; a
    // failure `check` throws ends the commit, and the content is not put in place.
    virtual void CommitAfter(const std::function<void()>& check) {
        check();
        Commit();
    }
};

// A file only this process sees, for bytes too many to keep in memory: the system removes
// it when it is closed, however the process ends.
class IScratchFile {
public:
    virtual ~IScratchFile() = default;
    // False when the system refused the bytes (a full disk).
    virtual bool Write(std::string_view bytes) = 0;
    // Ends the writing: the bytes written, mapped where the system allows it. The file
    // lives as long as the content does.
    virtual FileContent Finish() = 0;
};

// Files. Failures are thrown as ql::Failure with the user's message.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Whole content. Failure: "Cannot open file \"<full path>\". <reason>".
    virtual std::string ReadWholeFile(const std::string& path) = 0;
    // The same, mapped rather than copied where the system allows it.
    virtual FileContent ReadFile(const std::string& path) {
        return FileContent(ReadWholeFile(path));
    }
    // True for an existing file that is not a folder.
    virtual bool IsExistingFile(const std::string& path) = 0;
    // Creates or replaces the file with exactly `bytes`; on failure the earlier file
    // stays as it was. Failures: "Cannot create file \"<full path>\". <reason>",
    // "Stream write error".
    virtual void ReplaceFile(const std::string& path, std::string_view bytes) = 0;
    // As ReplaceFile; a file that does not exist yet gets the access rights of the file
    // `model` instead of the usual ones (never more than the process allows new files),
    // so that what is written from a private file stays private. A replaced file keeps
    // its own. Systems without such rights on files write as ReplaceFile does.
    virtual void ReplaceFileLike(const std::string& path, std::string_view bytes,
                                 const std::string& /*model*/) {
        ReplaceFile(path, bytes);
    }
    // As ReplaceFile; the file, new or replaced, gets the access rights of the file
    // `model` (never more than the process allows new files): what is written about a
    // private file (a report that quotes its values) is as private as it.
    virtual void ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                         const std::string& /*model*/) {
        ReplaceFile(path, bytes);
    }
    // A pending file that will replace `path` (access rights as for ReplaceFileLike with
    // `model`); nothing where none can be made, and the caller then keeps the content
    // itself and saves it with ReplaceFileLike, which reports why. A name longer than the
    // system allows fails at once ("Cannot create file ..."), before any work for it.
    virtual std::unique_ptr<IPendingFile> BeginFile(const std::string& /*path*/,
                                                    const std::string& /*model*/) {
        return nullptr;
    }
    // A pending file that will replace `path` with the access rights that
    // ReplaceFileWithRightsOf gives; nothing where none can be made, and the caller then
    // saves the content with ReplaceFileWithRightsOf, which reports why.
    virtual std::unique_ptr<IPendingFile> BeginFileWithRightsOf(const std::string& /*path*/,
                                                                const std::string& /*model*/) {
        return nullptr;
    }
    // A scratch file in the system's folder for temporary files; nothing where none can be
    // made, and the caller keeps the bytes in memory.
    virtual std::unique_ptr<IScratchFile> NewScratchFile() { return nullptr; }
};

// Where Quillory looks for the import file's folder.
class ITextDirectoryStore {
public:
    virtual ~ITextDirectoryStore() = default;
    // Failures: "Failed to create key Import\\QL2019",
    // "Failed to set data for 'TextDirectory'".
    virtual void SetTextDirectory(const std::string& folder) = 0;
};

// What a run reports while it works. ReportProgress is called on the thread that runs
// the verification; the other calls come in the order of the run's steps.
class IVerificationFeedback {
public:
    enum class Step { Reading, Checking, Converting, Saving };

    virtual ~IVerificationFeedback() = default;
    virtual void EnterStep(Step /*step*/) {}
    // Records converted so far out of the total; false asks the run to stop.
    virtual bool ReportProgress(std::size_t /*done*/, std::size_t /*total*/) { return true; }
    // The import instructions after a save ("Data Extract Import Instructions").
    virtual void ShowImportInstructions(const std::string& /*caption*/,
                                        const std::string& /*text*/) {}
};

}  // namespace ql
