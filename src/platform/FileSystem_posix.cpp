#include "platform/FileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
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
                   ReplacedRights rights) {
    const bool modelWins = rights == ReplacedRights::Model && model != nullptr;
    if (replaced != nullptr && !modelWins) return replaced->st_mode & 07777;
    struct stat modelInfo {};
    const bool modelled = model != nullptr && stat(model->c_str(), &modelInfo) == 0;
    const mode_t wanted = modelled ? (modelInfo.st_mode & 0777) : 0666;
    return wanted & ~ProcessMask();
}

bool WriteAll(int fd, std::string_view bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), std::min(bytes.size(), kChunk));
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = 0;  // no reason given
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string AbsoluteFileName(const std::string& name) {
    if (name.empty()) return name;
    std::vector<std::string_view> parts;
    std::size_t undoable = 0;  // leading parts that come from the current folder
    const auto split = [&parts, &undoable](std::string_view path, bool fromCurrentFolder) {
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, slash - start);
            start = slash + 1;
            if (part.empty() || part == ".") continue;
            if (part == ".." && (undoable > 0 || parts.empty()) && undoable == parts.size()) {
                if (!parts.empty()) {
                    parts.pop_back();
                    --undoable;
                }
                continue;
            }
            parts.push_back(part);
            if (fromCurrentFolder) ++undoable;
        }
    };
    const std::string current = name.front() == '/' ? std::string() : CurrentFolder();
    split(current, true);
    split(name, false);
    std::string absolute;
    for (const std::string_view part : parts) {
        absolute += '/';
        absolute += part;
    }
    if (absolute.empty() || name.back() == '/') absolute += '/';
    return absolute;
}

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

std::string FileSystem::ReadWholeFile(const std::string& path) {
    struct stat info {};
    const Descriptor file = OpenRegularFile(path, info);
    return ReadAll(path, file, static_cast<std::size_t>(info.st_size));
}

namespace {

// The states of a slot in the tables that signal handlers read.
constexpr int kFree = 0, kFilling = 1, kReady = 2;

// A slot of such a table held while it lives: claimed free, filled, and only then marked
// ready, so that a handler never reads a half-filled slot. Nothing is held when every slot
// is taken.
template <typename Slot>
class HeldSlot {
public:
    HeldSlot() = default;
    ~HeldSlot() {
        if (slot_ != nullptr) slot_->state.store(kFree);
    }
    HeldSlot(const HeldSlot&) = delete;
    HeldSlot& operator=(const HeldSlot&) = delete;

    template <std::size_t kSlots, typename Fill>
    void Claim(Slot (&slots)[kSlots], const Fill& fill) {
        for (Slot& slot : slots) {
            int expected = kFree;
            if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
            fill(slot);
            slot.state.store(kReady);
            slot_ = &slot;
            return;
        }
    }
    const Slot* get() const { return slot_; }

private:
    Slot* slot_ = nullptr;
};

// The mappings of files being read, for the SIGBUS handler: a fixed table it can read
// without locks or memory management.
struct MappingSlot {
    std::atomic<int> state{0};  // kFree, kFilling or kReady, as for pending names
    std::uintptr_t begin = 0;
    std::size_t size = 0;
    std::atomic<bool> cut{false};
};
MappingSlot gMappingSlots[32];

// A page of a mapped file that was cut short raises SIGBUS when it is read. The whole
// mapping then becomes zeros, the read goes on, and the file counts as changed, so that the
// run fails with its own message instead of the process dying. A SIGBUS anywhere else
// ends the process as before.
extern "C" void ZeroTheCutMapping(int /*signal*/, siginfo_t* info, void* /*context*/) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappingSlot& slot : gMappingSlots) {
        if (slot.state.load() != kReady || address < slot.begin ||
            address - slot.begin >= slot.size) {
            continue;
        }
        void* const zeros = mmap(reinterpret_cast<void*>(slot.begin), slot.size, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            slot.cut.store(true);
            return;
        }
    }
    signal(SIGBUS, SIG_DFL);
}

void HandleBusErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction guarding {};
        guarding.sa_sigaction = ZeroTheCutMapping;
        guarding.sa_flags = SA_SIGINFO;
        sigemptyset(&guarding.sa_mask);
        sigaction(SIGBUS, &guarding, nullptr);
    });
}

// A mapping guarded against its file being cut short while it lives; unguarded (as before)
// should the table be full.
class GuardedMapping {
public:
    GuardedMapping(const void* begin, std::size_t size) {
        HandleBusErrors();
        slot_.Claim(gMappingSlots, [begin, size](MappingSlot& slot) {
            slot.begin = reinterpret_cast<std::uintptr_t>(begin);
            slot.size = size;
            slot.cut.store(false);
        });
    }
    bool WasCut() const { return slot_.get() != nullptr && slot_.get()->cut.load(); }

private:
    HeldSlot<MappingSlot> slot_;
};

// Lets go of a mapping on a thread of its own, a slice at a time, so that what comes next
// (syncing a file) need not wait for the pages of a large file to be unmapped: while the
// system unmaps, the process cannot map or grow its memory, and a slice keeps that wait
// short. A small mapping, or one no thread can be started for, goes at once.
void UnmapInBackground(void* mapped, std::size_t size) {
    static constexpr std::size_t kSlice = std::size_t{16} << 20;
    if (size <= 4 * kSlice) {
        munmap(mapped, size);
        return;
    }
    const auto unmapInSlices = [mapped, size] {
        char* const begin = static_cast<char*>(mapped);
        for (std::size_t at = 0; at < size; at += kSlice) {
            munmap(begin + at, std::min(kSlice, size - at));
        }
    };
    try {
        std::thread(unmapInSlices).detach();
    } catch (const std::system_error&) {
        unmapInSlices();
    }
}

// What tells one version of a file from another.
struct FileIdentity {
    dev_t device;
    ino_t number;
    off_t size;
    struct timespec modified;

    static FileIdentity Of(const struct stat& info) {
        return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    }
    bool operator==(const FileIdentity& other) const {
        return device == other.device && number == other.number && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

// True when the name no longer reaches the file as it was read.
bool NameReachesAnotherVersion(const std::string& fullName, const FileIdentity& read) {
    struct stat now {};
    return stat(fullName.c_str(), &now) != 0 || !(FileIdentity::Of(now) == read);
}

}  // namespace

// The file's pages are mapped read-only instead of copied into fresh memory; where the
// system cannot map it, it is read as a whole. Either way the content can tell whether the
// file changed since.
FileContent FileSystem::ReadFile(const std::string& path) {
    struct stat info {};
    const Descriptor file = OpenRegularFile(path, info);
    const FileIdentity identity = FileIdentity::Of(info);
    const std::string fullName = FullPath(path);
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = size == 0 ? MAP_FAILED
                             : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapped == MAP_FAILED) {
        FileContent content(size == 0 ? std::string() : ReadAll(path, file, size));
        content.SetChangeProbe(
            [fullName, identity] { return NameReachesAnotherVersion(fullName, identity); });
        return content;
    }
    madvise(mapped, size, MADV_SEQUENTIAL);
    // Unguarded before it is unmapped, at once or behind the caller.
    struct Mapping {
        void* bytes;
        std::size_t size;
        std::shared_ptr<GuardedMapping> guard;
    };
    const auto mapping =
        std::make_shared<Mapping>(Mapping{mapped, size, std::make_shared<GuardedMapping>(mapped, size)});
    const std::weak_ptr<GuardedMapping> watched = mapping->guard;
    FileContent content(std::string_view(static_cast<const char*>(mapped), size),
                        [mapping] {
                            mapping->guard.reset();
                            munmap(mapping->bytes, mapping->size);
                        },
                        [mapping] {
                            mapping->guard.reset();
                            UnmapInBackground(mapping->bytes, mapping->size);
                        });
    content.SetChangeProbe([fullName, identity, watched] {
        const std::shared_ptr<GuardedMapping> mapping = watched.lock();
        return (mapping && mapping->WasCut()) || NameReachesAnotherVersion(fullName, identity);
    });
    return content;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool FileSystem::IsExistingFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

// The names of pending files, for a signal handler to remove before the process ends: a
// fixed table it can read without locks or memory management.
struct SignalSlot {
    std::atomic<int> state{0};  // kFree, kFilling or kReady
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
SignalSlot gSignalSlots[32];

extern "C" void RemovePendingFilesAndExit(int signal) {
    for (SignalSlot& slot : gSignalSlots) {
        if (slot.state.load() == kReady) unlinkat(slot.folder, slot.name, 0);
    }
    _exit(128 + signal);
}

// SIGINT, SIGTERM and SIGHUP remove the pending files and end the process with 128 + the
// signal's number, as a shell reports a process ended by it. A signal the program ignores
// (nohup) or handles itself is left alone.
void HandleEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction removing {};
            removing.sa_handler = RemovePendingFilesAndExit;
            sigemptyset(&removing.sa_mask);
            sigaction(signal, &removing, nullptr);
        }
    });
}

// A temporary name in a folder, removed by the ending signals while this lives. Should the
// table be full the name is only removed the ordinary way.
class RemovedOnSignal {
public:
    RemovedOnSignal(int folder, const std::string& name) {
        HandleEndingSignals();
        slot_.Claim(gSignalSlots, [folder, &name](SignalSlot& slot) {
            slot.folder = folder;
            const std::size_t size = std::min(name.size(), sizeof slot.name - 1);
            std::memcpy(slot.name, name.data(), size);
            slot.name[size] = '\0';
        });
    }

private:
    HeldSlot<SignalSlot> slot_;
};

// The folder a final name lies in, open for the calls that work relative to it, and the
// name itself: the last part is only ever handled as a name in that folder, so a link of
// that name is never followed.
struct FinalName {
    Descriptor folder;
    std::string name;

    // Nothing (errno set) when the folder cannot be opened.
    static std::optional<FinalName> Open(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0              ? "/"
                                                             : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            errno = EISDIR;
            return std::nullopt;
        }
        Descriptor fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) return std::nullopt;
        return FinalName{std::move(fd), std::move(name)};
    }
    static FinalName Of(const std::string& path) {
        std::optional<FinalName> final = Open(path);
        if (!final) CannotCreate(path, SystemReason(errno));
        return std::move(*final);
    }
};

constexpr std::string_view kLinkRefused =
    "Is a symbolic link, which is neither written through nor replaced";

// A name that replaces nothing but a regular file the process may write: a folder, a
// device or pipe of that name is never swapped for a file, and a symbolic link is refused,
// whoever made it: written through, it would send the content wherever the link points
// (in a shared folder, to another user); replaced, it would no longer be what its owner
// made it for.
void CheckReplaceable(const std::string& path, const FinalName& final) {
    struct stat followed {};
    const int folder = final.folder.get();
    const char* name = final.name.c_str();
    if (fstatat(folder, name, &followed, 0) == 0) {
        if (S_ISDIR(followed.st_mode)) CannotCreate(path, SystemReason(EISDIR));
        if (!S_ISREG(followed.st_mode)) CannotCreate(path, "Not a regular file");
    }
    struct stat own {};
    if (fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        CannotCreate(path, SystemReason(errno));
    }
    if (S_ISLNK(own.st_mode)) CannotCreate(path, std::string(kLinkRefused));
    if (faccessat(folder, name, W_OK, AT_EACCESS) != 0) CannotCreate(path, SystemReason(errno));
}

// Six random letters and digits after `stem`, the whole no longer than a name may be.
std::string RandomNameFrom(const std::string& stem) {
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}() ^
                                               static_cast<std::uint64_t>(getpid())};
    std::string name = stem.substr(0, NAME_MAX - 7) + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % kLetters.size()];
    return name;
}

// A new file of a fresh temporary name beside the final one, never through a link and
// never an existing file; -1 (errno set) when none can be made.
int CreateNamedTemporary(int folder, const std::string& finalName, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = RandomNameFrom(finalName);
        const int fd = openat(folder, temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// An unnamed file in the folder where the system offers one and can name it later through
// /proc; -1 otherwise.
int CreateUnnamed(int folder) {
#ifdef O_TMPFILE
    const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0) return fd;
    close(fd);
#else
    (void)folder;
#endif
    return -1;
}

// An advisory lock of a folder for the last step of a save, so that two saves into it take
// that step one after the other; none where the folder cannot be opened for reading.
class FolderLock {
public:
    explicit FolderLock(int folder)
        : fd_(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_.get() >= 0 && flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }

private:
    Descriptor fd_;  // closing it lets go of the lock
};

// New content beside the final name, put in place by a rename in the folder only once it
// is complete and synced, so that a failure never leaves a partial or truncated file behind.
// Until then it has no name where the system allows it (nothing is left even when the
// process is killed), else a temporary one that is removed when it is dropped without
// Commit and when SIGINT, SIGTERM or SIGHUP ends the process.
class PendingFile : public IPendingFile {
public:
    // Nothing, with errno set, when the file cannot be created.
    static std::unique_ptr<PendingFile> Create(const std::string& path, const std::string* model,
                                               FileSystem::PendingFiles kind,
                                               ReplacedRights rights = ReplacedRights::Kept) {
        std::optional<FinalName> final = FinalName::Open(path);
        if (!final) return nullptr;
        const int folder = final->folder.get();
        int fd = kind == FileSystem::PendingFiles::Named ? -1 : CreateUnnamed(folder);
        std::string temporary;
        if (fd < 0) fd = CreateNamedTemporary(folder, final->name, temporary);
        if (fd < 0) return nullptr;
        std::unique_ptr<PendingFile> file(
            new PendingFile(path, std::move(*final), std::move(temporary), fd, model));
        file->rights_ = rights;
        return file;
    }
    ~PendingFile() override { Drop(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Write(std::string_view bytes) override {
        if (!failed_ && !WriteAll(file_.get(), bytes)) {
            failed_ = true;
            writeError_ = errno;
        }
        if (!failed_) StartWriteBack(bytes.size());
        return !failed_;
    }

    std::string WriteFailureDetail() const override {
        return failed_ ? WhichFileAndWhy(writeError_) : std::string();
    }

    void Commit() override {
        CommitAfter([] {});
    }

    void CommitAfter(const std::function<void()>& check) override {
        CheckReplaceable(path_, final_);
        if (failed_) throw Failure("Stream write error", WriteFailureDetail());
        const int folder = final_.folder.get();
        struct stat existing {};
        const bool exists = fstatat(folder, final_.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        fchmod(file_.get(),
               NewFileMode(exists ? &existing : nullptr, hasModel_ ? &model_ : nullptr, rights_));
        fsync(file_.get());  // best effort, as for any save; some file systems cannot
        if (temporary_.empty()) NameUnnamedFile();
        if (!file_.Close()) throw Failure("Stream write error", WhichFileAndWhy(errno));
        const FolderLock lock(folder);
        try {
            check();
            CheckReplaceable(path_, final_);  // once more, as late as can be
        } catch (...) {
            Drop();
            throw;
        }
        if (renameat(folder, temporary_.c_str(), folder, final_.name.c_str()) != 0) {
            CannotCreate(path_, SystemReason(errno));
        }
        pendingName_.reset();
        temporary_.clear();
    }

private:
    PendingFile(std::string path, FinalName final, std::string temporary, int fd,
                const std::string* model)
        : path_(std::move(path)),
          final_(std::move(final)),
          temporary_(std::move(temporary)),
          file_(fd),
          model_(model != nullptr ? *model : std::string()),
          hasModel_(model != nullptr) {
        if (!temporary_.empty()) pendingName_.emplace(final_.folder.get(), temporary_);
    }

    // What is written goes on to the disk a few megabytes at a time while the rest is still
    // being made, so that the sync before the file is put in place finds little left to do.
    // Best effort: where the system cannot start it early, the sync writes everything.
    void StartWriteBack(std::size_t written) {
        written_ += written;
        if (written_ - writeBackFrom_ < kWriteBackBytes) return;
#if defined(__linux__)
        sync_file_range(file_.get(), static_cast<off_t>(writeBackFrom_),
                        static_cast<off_t>(written_ - writeBackFrom_), SYNC_FILE_RANGE_WRITE);
#endif
        writeBackFrom_ = written_;
    }

    std::string WhichFileAndWhy(int error) const {
        const std::string why = error == 0 ? "nothing was written" : SystemReason(error);
        return "\"" + FullPath(path_) + "\": " + why;
    }

    void Drop() {
        if (!temporary_.empty()) unlinkat(final_.folder.get(), temporary_.c_str(), 0);
        pendingName_.reset();
        temporary_.clear();
    }

    // Gives the unnamed file a temporary name for the last step, the rename onto the final
    // name; linking cannot replace an existing file, renaming can.
    void NameUnnamedFile() {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = RandomNameFrom(final_.name);
            if (linkat(AT_FDCWD, self.c_str(), final_.folder.get(), temporary.c_str(),
                       AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = temporary;
                pendingName_.emplace(final_.folder.get(), temporary_);
                return;
            }
            if (errno != EEXIST) CannotCreate(path_, SystemReason(errno));
        }
        CannotCreate(path_, SystemReason(EEXIST));
    }

    std::string path_;
    FinalName final_;
    std::string temporary_;  // empty while the file has no name
    Descriptor file_;
    std::string model_;
    bool hasModel_;
    ReplacedRights rights_ = ReplacedRights::Kept;
    bool failed_ = false;
    int writeError_ = 0;
    std::optional<RemovedOnSignal> pendingName_;
    static constexpr std::size_t kWriteBackBytes = std::size_t{8} << 20;
    std::size_t written_ = 0;        // bytes written so far
    std::size_t writeBackFrom_ = 0;  // where the bytes not yet sent on to the disk begin
};

// A name the file system can never hold fails at once, before any work is done for it.
void FailIfNameTooLong(const std::string& path) {
    const std::optional<FinalName> final = FinalName::Open(path);
    struct stat info {};
    const bool tooLong =
        final ? fstatat(final->folder.get(), final->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
                    errno == ENAMETOOLONG
              : errno == ENAMETOOLONG;
    if (tooLong) CannotCreate(path, SystemReason(ENAMETOOLONG));
}

void ReplaceRegularFile(const std::string& path, std::string_view bytes,
                        const std::string* model, FileSystem::PendingFiles kind,
                        ReplacedRights rights = ReplacedRights::Kept) {
    CheckReplaceable(path, FinalName::Of(path));
    const std::unique_ptr<PendingFile> file = PendingFile::Create(path, model, kind, rights);
    if (!file) CannotCreate(path, SystemReason(errno));
    if (!file->Write(bytes)) throw Failure("Stream write error", file->WriteFailureDetail());
    file->Commit();
}

std::unique_ptr<IPendingFile> BeginPendingFile(const std::string& path, const std::string& model,
                                               FileSystem::PendingFiles kind,
                                               ReplacedRights rights) {
    FailIfNameTooLong(path);
    try {
        CheckReplaceable(path, FinalName::Of(path));
    } catch (const Failure&) {
        return nullptr;  // the caller saves through ReplaceFileLike, which says why
    }
    return PendingFile::Create(path, &model, kind, rights);
}
}  // namespace

void FileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
    ReplaceRegularFile(path, bytes, nullptr, pendingFiles_);
}

void FileSystem::ReplaceFileLike(const std::string& path, std::string_view bytes,
                                   const std::string& model) {
    ReplaceRegularFile(path, bytes, &model, pendingFiles_);
}

void FileSystem::ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                         const std::string& model) {
    ReplaceRegularFile(path, bytes, &model, pendingFiles_, ReplacedRights::Model);
}

std::unique_ptr<IPendingFile> FileSystem::BeginFile(const std::string& path,
                                                    const std::string& model) {
    return BeginPendingFile(path, model, pendingFiles_, ReplacedRights::Kept);
}

std::unique_ptr<IPendingFile> FileSystem::BeginFileWithRightsOf(const std::string& path,
                                                                const std::string& model) {
    return BeginPendingFile(path, model, pendingFiles_, ReplacedRights::Model);
}

}  // namespace ql
