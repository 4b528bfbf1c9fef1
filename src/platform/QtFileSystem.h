#pragma once
// Files: whole-file reads and atomic replacement. On POSIX systems through the system
// calls, with file names as bytes; on Windows through Qt (QSaveFile).

#include "extract/Ports.h"

namespace ql {

class QtFileSystem : public IFileSystem {
public:
    std::string ReadWholeFile(const std::string& path) override;
    bool IsExistingFile(const std::string& path) override;
    void ReplaceFile(const std::string& path, std::string_view bytes) override;
#ifndef _WIN32
    // A mapping of the file; access rights like the model's for a new file; a pending
    // file beside the final name. On Windows a new file takes its folder's access rights
    // and the content is read and kept whole, as IFileSystem does by default.
    FileContent ReadFile(const std::string& path) override;
    void ReplaceFileLike(const std::string& path, std::string_view bytes,
                         const std::string& model) override;
    std::unique_ptr<IPendingFile> BeginFile(const std::string& path,
                                            const std::string& model) override;
    void ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                 const std::string& model) override;
#endif
};

// The absolute form of a file name, as messages quote it.
std::string FullPath(const std::string& path);

}  // namespace ql
