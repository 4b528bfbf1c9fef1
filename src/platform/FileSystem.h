#pragma once
// Files through the system's own calls, with no Qt: whole-file reads, mapped reads, and
// replacement that never leaves a partial file. POSIX systems take file names as bytes,
// Windows as UTF-8 turned into UTF-16 at the system calls.

#include "extract/Ports.h"

namespace ql {

class FileSystem : public IFileSystem {
public:
    // How new content is kept until it is put in place.
    enum class PendingFiles {
        // Without a name where the system allows it, so that nothing is ever left behind;
        // else under a temporary name, as Named.
        UnnamedWherePossible,
        // Under a temporary name beside the final one, removed when the content is dropped
        // and when SIGINT, SIGTERM or SIGHUP ends the process (tests of that path).
        Named,
    };

    FileSystem() = default;
    explicit FileSystem(PendingFiles pendingFiles) : pendingFiles_(pendingFiles) {}

    std::string ReadWholeFile(const std::string& path) override;
    bool IsExistingFile(const std::string& path) override;
    void ReplaceFile(const std::string& path, std::string_view bytes) override;
    // A mapping of the file where the system offers one, else the whole content.
    FileContent ReadFile(const std::string& path) override;
    // Access rights like the model's for a new file where files have such rights; on
    // Windows a new file takes its folder's.
    void ReplaceFileLike(const std::string& path, std::string_view bytes,
                         const std::string& model) override;
    // A pending file beside the final name where the system allows one; nothing
    // otherwise, and the caller keeps the content and saves it with ReplaceFileLike.
    std::unique_ptr<IPendingFile> BeginFile(const std::string& path,
                                            const std::string& model) override;
    // As BeginFile, with the rights of ReplaceFileWithRightsOf.
    std::unique_ptr<IPendingFile> BeginFileWithRightsOf(const std::string& path,
                                                        const std::string& model) override;
    // As ReplaceFileLike, but a replaced file gets the model's rights too; on Windows the
    // folder's, as for any new file.
    void ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                 const std::string& model) override;
    // In the system's folder for temporary files, removed by the system when closed.
    std::unique_ptr<IScratchFile> NewScratchFile() override;

private:
    PendingFiles pendingFiles_ = PendingFiles::UnnamedWherePossible;
};

// The absolute form of a file name, as messages quote it.
std::string FullPath(const std::string& path);

// The name made absolute against the current folder without resolving links: "." and
// doubled separators are dropped; ".." only where it undoes a part of the current folder
// (which the system gives with links resolved) and is otherwise kept, since after a link
// it means the link target's parent. What a run does first with an extract's name, so
// that the folder handed on is one another process can find.
std::string AbsoluteFileName(const std::string& name);

// True when both names reach one existing file (links followed): the same device and file
// number, however the names are spelled.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace ql
