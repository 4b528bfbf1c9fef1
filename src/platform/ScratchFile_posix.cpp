// Scratch files on POSIX systems: made without a name where the system allows it
// (O_TMPFILE), else under a random name that is removed at once; either way the file
// goes with its last descriptor, however the process ends, and only this process could
// ever open it (0600).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "platform/FileSystem.h"

namespace ql {

namespace {

// An unset or empty TMPDIR falls back to /tmp.
std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Returns an open read-write descriptor, or -1 when neither way yields a file.
int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    // O_TMPFILE opens the folder itself and makes a file with no name; where the system or file
    // system lacks it, this fails and a named file is tried.
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::random_device random;
    // Up to 16 random names: only a name clash (EEXIST) leads to another try, and any other error
    // ends the search.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = folder + "/ql2019dm-scratch-" + std::to_string(random()) + ".tmp";
        // O_EXCL makes the create fail rather than open a file that already has this name.
        const int named = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (named >= 0) {
            // Removing the name at once leaves the file reachable only through this descriptor.
            unlink(name.c_str());
            return named;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

class ScratchFile final : public IScratchFile {
public:
    explicit ScratchFile(int fd) : fd_(fd) {}
    ~ScratchFile() override {
        if (fd_ >= 0) close(fd_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t done = write(fd_, bytes.data(), bytes.size());
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(done));
            // size_ counts only bytes actually written, and Finish maps or reads back exactly that
            // many.
            size_ += static_cast<std::size_t>(done);
        }
        return true;
    }

    // The mapping keeps the file; the descriptor goes with the mapping.
    FileContent Finish() override {
        // A mapping of length zero fails, so empty content is returned as an empty string.
        if (size_ == 0) return FileContent(std::string());
        void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        // When mapping fails, the bytes are copied and the descriptor stays with this object,
        // which closes it in the destructor.
        if (mapped == MAP_FAILED) return FileContent(ReadBack());
        madvise(mapped, size_, MADV_SEQUENTIAL);
        // The descriptor passes to the release function; setting fd_ to -1 keeps the destructor
        // from closing it under the mapping.
        const int fd = fd_;
        fd_ = -1;
        const std::size_t size = size_;
        return FileContent(std::string_view(static_cast<const char*>(mapped), size),
                           [mapped, size, fd] {
                               munmap(mapped, size);
                               close(fd);
                           });
    }

private:
    std::string ReadBack() {
        std::string bytes(size_, '\0');
        std::size_t done = 0;
        while (done < size_) {
            // pread reads at explicit offsets, so the file position left at the end by Write does
            // not matter.
            const ssize_t got = pread(fd_, bytes.data() + done, size_ - done,
                                      static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            // A failed or empty read ends the copy, and the result is cut to what was read.
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        return bytes;
    }

    int fd_;
    std::size_t size_ = 0;
};

}  // namespace

std::unique_ptr<IScratchFile> FileSystem::NewScratchFile() {
    const int fd = OpenUnnamed(TemporaryFolder());
    if (fd < 0) return nullptr;
    return std::make_unique<ScratchFile>(fd);
}

}  // namespace ql
