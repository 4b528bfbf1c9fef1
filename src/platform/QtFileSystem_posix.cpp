#include "platform/QtFileSystem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "extract/Failure.h"
#include "platform/FileSupport.h"

namespace ql {

// File names are bytes on these systems: they go to the system exactly as given and are
// never decoded, so that a name in any encoding (or in none) is found and quoted as it is.

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the system reports a failure (a delayed write error).
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return close(fd) == 0;
    }

private:
    int fd_;
};

std::string CurrentFolder() {
    std::string folder(PATH_MAX, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

// "." and ".." worked out from the text alone, doubled "/" removed.
std::string CleanAbsolutePath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return "/";
    std::string clean;
    for (const std::string_view part : parts) {
        clean += '/';
        clean += part;
    }
    return clean;
}

// The file a name stands for: a symbolic link is followed, so that replacing the file
// keeps the link.
std::string LinkTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

mode_t ProcessMask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Whose permissions new content takes when it replaces a file.
enum class ReplacedRights { Kept, Model };

// Permissions for the new content: those of the file it replaces (unless the model's
// win); for a new file those of the model file, else the usual ones, less the process's
// mask.
mode_t NewFileMode(const struct stat* replaced, const std::string* model,
                   ReplacedRights rights = ReplacedRights::Kept) {
    const bool modelWins = rights == ReplacedRights::Model && model != nullptr;
    if (replaced != nullptr && !modelWins) return replaced->st_mode & 07777;
    struct stat modelInfo {};
    const bool modelled = model != nullptr && stat(model->c_str(), &modelInfo) == 0;
    const mode_t wanted = modelled ? (modelInfo.st_mode & 0777) : 0666;
    return wanted & ~ProcessMask();
}

// A name for the new content beside the target: the target's name and a random suffix,
// the name cut short where it would pass the system's limit on the length of a name.
std::string TemporaryNameFor(const std::string& target) {
    constexpr std::string_view kSuffix = ".XXXXXX";
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t kept = std::min(target.size() - nameStart, NAME_MAX - kSuffix.size());
    return target.substr(0, nameStart + kept) + std::string(kSuffix);
}

bool WriteAll(int fd, std::string_view bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), kChunk));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string FullPath(const std::string& path) {
    if (path.empty()) return CurrentFolder();
    if (path.front() == '/') return CleanAbsolutePath(path);
    return CleanAbsolutePath(CurrentFolder() + "/" + path);
}

namespace {

// Opens an extract for reading: only regular files, since a pipe or device would block or
// have no size.
Descriptor OpenRegularFile(const std::string& path, struct stat& info) {
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) CannotOpen(path, SystemReason(EISDIR));
        if (!S_ISREG(info.st_mode)) CannotOpen(path, "Not a regular file");
    }
    // Not blocking: should the name have become a pipe meanwhile, open does not wait.
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) CannotOpen(path, SystemReason(errno));
    if (fstat(file.get(), &info) != 0) CannotOpen(path, SystemReason(errno));
    if (!S_ISREG(info.st_mode)) CannotOpen(path, "Not a regular file");
    return file;
}

std::string ReadAll(const std::string& path, const Descriptor& file, std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    PreferLargePages(bytes.data(), bytes.capacity());
    bytes.resize(size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) CannotOpen(path, SystemReason(errno));
        if (got == 0) break;  // the file shrank while being read
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::string QtFileSystem::ReadWholeFile(const std::string& path) {
    struct stat info {};
    const Descriptor file = OpenRegularFile(path, info);
    return ReadAll(path, file, static_cast<std::size_t>(info.st_size));
}

// The file's pages are mapped read-only instead of copied into fresh memory; where the
// system cannot map it, it is read as a whole.
FileContent QtFileSystem::ReadFile(const std::string& path) {
    struct stat info {};
    const Descriptor file = OpenRegularFile(path, info);
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) return FileContent(std::string());
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapped == MAP_FAILED) return FileContent(ReadAll(path, file, size));
    madvise(mapped, size, MADV_SEQUENTIAL);
    return FileContent(std::string_view(static_cast<const char*>(mapped), size),
                       [mapped, size] { munmap(mapped, size); });
}

bool QtFileSystem::IsExistingFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

// A name that replaces nothing but a regular file the process may write: a device or pipe
// of that name is never swapped for a file.
void CheckReplaceable(const std::string& path, const std::string& target) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0) return;
    if (S_ISDIR(existing.st_mode)) CannotCreate(path, SystemReason(EISDIR));
    if (!S_ISREG(existing.st_mode)) CannotCreate(path, "Not a regular file");
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        CannotCreate(path, SystemReason(errno));
    }
}

// New content under a temporary name beside the target (the file a link points to), put
// in place by a rename only once it is complete and synced, so that a failure never
// leaves a partial or truncated file behind. Dropped without Commit, it is removed.
class PendingFile : public IPendingFile {
public:
    // Nothing, with errno set, when the temporary file cannot be created.
    static std::unique_ptr<PendingFile> Create(const std::string& path, const std::string* model,
                                               ReplacedRights rights = ReplacedRights::Kept) {
        std::string target = LinkTarget(path);
        std::string temporary = TemporaryNameFor(target);
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return nullptr;
        std::unique_ptr<PendingFile> file(
            new PendingFile(path, std::move(target), std::move(temporary), fd, model));
        file->rights_ = rights;
        return file;
    }
    ~PendingFile() override {
        if (!committed_) unlink(temporary_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Write(std::string_view bytes) override {
        failed_ = failed_ || !WriteAll(file_.get(), bytes);
        return !failed_;
    }

    void Commit() override {
        CheckReplaceable(path_, target_);
        if (failed_) throw Failure("Stream write error");
        struct stat existing {};
        const bool exists = stat(target_.c_str(), &existing) == 0;
        fchmod(file_.get(),
               NewFileMode(exists ? &existing : nullptr, hasModel_ ? &model_ : nullptr, rights_));
        fsync(file_.get());  // best effort, as for any save; some file systems cannot
        if (!file_.Close() || rename(temporary_.c_str(), target_.c_str()) != 0) {
            throw Failure("Stream write error");
        }
        committed_ = true;
    }

private:
    PendingFile(std::string path, std::string target, std::string temporary, int fd,
                const std::string* model)
        : path_(std::move(path)),
          target_(std::move(target)),
          temporary_(std::move(temporary)),
          file_(fd),
          model_(model != nullptr ? *model : std::string()),
          hasModel_(model != nullptr) {}

    std::string path_;
    std::string target_;
    std::string temporary_;
    Descriptor file_;
    std::string model_;
    bool hasModel_;
    ReplacedRights rights_ = ReplacedRights::Kept;
    bool committed_ = false;
    bool failed_ = false;
};

void ReplaceRegularFile(const std::string& path, std::string_view bytes,
                        const std::string* model, ReplacedRights rights = ReplacedRights::Kept) {
    CheckReplaceable(path, LinkTarget(path));
    const std::unique_ptr<PendingFile> file = PendingFile::Create(path, model, rights);
    if (!file) CannotCreate(path, SystemReason(errno));
    if (!file->Write(bytes)) throw Failure("Stream write error");
    file->Commit();
}

}  // namespace

void QtFileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
    ReplaceRegularFile(path, bytes, nullptr);
}

void QtFileSystem::ReplaceFileLike(const std::string& path, std::string_view bytes,
                                   const std::string& model) {
    ReplaceRegularFile(path, bytes, &model);
}

void QtFileSystem::ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                          const std::string& model) {
    ReplaceRegularFile(path, bytes, &model, ReplacedRights::Model);
}

std::unique_ptr<IPendingFile> QtFileSystem::BeginFile(const std::string& path,
                                                      const std::string& model) {
    return PendingFile::Create(path, &model);
}

}  // namespace ql
