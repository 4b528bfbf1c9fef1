#pragma once
// Files: whole-file reads and atomic replacement. On POSIX systems through the system
// calls, with file names as bytes; on Windows through Qt (QSaveFile).

#include "extract/Ports.h"

namespace ql {

class QtFileSystem : public IFileSystem {
public:
    std::string ReadWholeFile(const std::string& path) override;
#ifndef _WIN32
    FileContent ReadFile(const std::string& path) override;
    std::unique_ptr<IPendingFile> BeginFile(const std::string& path,
                                            const std::string& model) override;
#endif
    bool IsExistingFile(const std::string& path) override;
    void ReplaceFile(const std::string& path, std::string_view bytes) override;
    void ReplaceFileLike(const std::string& path, std::string_view bytes,
                         const std::string& model) override;
};

// The absolute form of a file name, as messages quote it.
std::string FullPath(const std::string& path);

}  // namespace ql
