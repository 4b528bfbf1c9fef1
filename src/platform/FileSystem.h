#pragma once
// Files through the system's own calls, with no Qt: whole-file reads, mapped reads, and
// replacement that never leaves a partial file. POSIX systems take file names as bytes,
// Windows as UTF-8 turned into UTF-16 at the system calls.

#include "extract/Ports.h"

namespace ql {

class FileSystem : public IFileSystem {
public:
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
};

// The absolute form of a file name, as messages quote it.
std::string FullPath(const std::string& path);

}  // namespace ql
