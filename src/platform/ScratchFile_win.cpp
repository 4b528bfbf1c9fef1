// Scratch files on Windows: in the user's folder for temporary files, opened for this
// process alone and deleted by the system when the last handle closes
// (FILE_FLAG_DELETE_ON_CLOSE), however the process ends.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "platform/FileSystem.h"
#include "platform/WideText.h"

namespace ql {

namespace {

// GetTempPathW returns a path ending in a backslash, so names are appended directly. A result of
// zero (failure) or longer than the buffer (too small) falls back to the current folder.
std::wstring TemporaryFolder() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length > folder.size()) return L".\\";
    // Drops the unused zero characters after the returned path.
    folder.resize(length);
    return folder;
}

HANDLE CreateScratch() {
    const std::wstring folder = TemporaryFolder();
    std::random_device random;
    // Up to 16 random names: only ERROR_FILE_EXISTS leads to another try, and any other error ends
    // the search.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring name =
            folder + L"ql2019dm-scratch-" + std::to_wstring(random()) + L".tmp";
        // CREATE_NEW fails rather than open an existing file of that name.
        // FILE_ATTRIBUTE_TEMPORARY lets the system keep the data in memory where it can.
        HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

class ScratchFile final : public IScratchFile {
public:
    explicit ScratchFile(HANDLE file) : file_(file) {}
    ~ScratchFile() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            // WriteFile takes a DWORD count, so the bytes go in chunks of at most 1u << 30. A call
            // that writes nothing counts as a failure.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD done = 0;
            if (!WriteFile(file_, bytes.data(), chunk, &done, nullptr) || done == 0) return false;
            bytes.remove_prefix(done);
            size_ += done;
        }
        return true;
    }

    // The view keeps the file open, and with it the file, until the content goes.
    FileContent Finish() override {
        // An empty file cannot be mapped, so empty content is returned as an empty string.
        if (size_ == 0) return FileContent(std::string());
        // Sizes of zero map the file at its current length, which is what was written.
        HANDLE mapping = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* view =
            mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size_) : nullptr;
        // A view keeps the mapping alive by itself, so the mapping handle is closed at once,
        // whether or not the view was made.
        if (mapping != nullptr) CloseHandle(mapping);
        // Without a view the bytes are copied, and the handle stays with this object to be closed
        // in the destructor.
        if (view == nullptr) return FileContent(ReadBack());
        // The handle passes to the release function, so delete-on-close takes effect only after
        // the view is unmapped; INVALID_HANDLE_VALUE keeps the destructor from closing it.
        HANDLE file = file_;
        file_ = INVALID_HANDLE_VALUE;
        return FileContent(std::string_view(static_cast<const char*>(view), size_),
                           [view, file] {
                               UnmapViewOfFile(view);
                               CloseHandle(file);
                           });
    }

private:
    std::string ReadBack() {
        std::string bytes(size_, '\0');
        LARGE_INTEGER start{};
        // Write left the file pointer at the end, so reading starts again at the beginning.
        SetFilePointerEx(file_, start, nullptr, FILE_BEGIN);
        std::size_t done = 0;
        while (done < size_) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size_ - done, 1u << 30));
            DWORD got = 0;
            // A failed or empty read ends the copy, and the result is cut to what was read.
            if (!ReadFile(file_, bytes.data() + done, chunk, &got, nullptr) || got == 0) break;
            done += got;
        }
        bytes.resize(done);
        return bytes;
    }

    HANDLE file_;
    std::size_t size_ = 0;
};

}  // namespace

std::unique_ptr<IScratchFile> FileSystem::NewScratchFile() {
    HANDLE file = CreateScratch();
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<ScratchFile>(file);
}

}  // namespace ql
