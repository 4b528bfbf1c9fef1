// Files on Windows through the wide Win32 calls: names are UTF-8 inside the program and
// UTF-16 at the system, so a folder in any script is found and quoted as it is.

#include <windows.h>
// <windows.h> names the A/W variants through macros that would rename these methods.
#undef ReplaceFile

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

#include "extract/Failure.h"
#include "platform/FileSupport.h"
#include "platform/FileSystem.h"
#include "platform/WideText.h"

namespace ql {

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (IsOpen()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now; false when the system reports a failure.
    bool Close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE handle_;
};

std::wstring FullWidePath(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (wide.empty()) {
        std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
        folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
        return folder;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (size == 0) return wide;
        if (size < full.size()) {
            full.resize(size);
            return full;
        }
        full.resize(size);
    }
}

// The form the system calls take: beyond MAX_PATH only with the \\?\ prefix.
std::wstring SystemPath(const std::wstring& full) {
    if (full.size() < MAX_PATH - 12 || full.rfind(L"\\\\?\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring SystemPathOf(const std::string& path) {
    return SystemPath(FullWidePath(path));
}

[[noreturn]] void CannotOpenLastError(const std::string& path) {
    CannotOpen(path, WindowsErrorText(GetLastError()));
}

[[noreturn]] void CannotCreateWith(const std::string& path, DWORD error) {
    CannotCreate(path, WindowsErrorText(error));
}

bool IsFolder(const std::wstring& systemPath) {
    const DWORD attributes = GetFileAttributesW(systemPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A short random name beside the target: the target's own name may already be as long
// as a name can be, so it is not part of the temporary one.
std::wstring TemporaryNameBeside(const std::wstring& target) {
    static std::mt19937_64 random{std::random_device{}() ^ GetTickCount64()};
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    wchar_t name[32];
    swprintf(name, 32, L"~ql%016llx.tmp", static_cast<unsigned long long>(random()));
    return folder + name;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kChunk));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Puts the complete temporary file in the target's place in one step. ReplaceFileW keeps
// the earlier file's attributes and security; where it cannot (another volume, a file
// system without it) a replacing move does the same job.
bool MoveIntoPlace(const std::wstring& temporary, const std::wstring& target, bool exists) {
    if (exists && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return true;
    }
    return MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

std::string FullPath(const std::string& path) {
    return Narrow(FullWidePath(path));
}

// The system's own completion of a name, which works on the text alone.
std::string AbsoluteFileName(const std::string& name) {
    return name.empty() ? name : FullPath(name);
}

std::string FileSystem::ReadWholeFile(const std::string& path) {
    Handle file(CreateFileW(SystemPathOf(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen()) CannotOpenLastError(path);
    // A pipe or device would block or have no size: only files on disk are read.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) CannotOpen(path, "Not a regular file");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) CannotOpenLastError(path);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    PreferLargePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!::ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr)) {
            CannotOpenLastError(path);
        }
        if (got == 0) break;  // the file shrank while being read
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

namespace {

// The volume and file number of an existing file or folder; false when it cannot be opened.
bool FileIdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    Handle file(CreateFileW(SystemPathOf(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.IsOpen() && GetFileInformationByHandle(file.get(), &info) != 0;
}

}  // namespace

bool IsSameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return FileIdentityOf(first, one) && FileIdentityOf(second, other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool FileSystem::IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(SystemPathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The new content goes to a temporary file beside the target that takes the target's
// place only once it is complete, so a failure never leaves a partial or truncated file
// behind and the earlier file stays as it was.
void FileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::wstring target = SystemPathOf(path);
    if (IsFolder(target)) CannotCreateWith(path, ERROR_ACCESS_DENIED);
    // An existing file that may not be written (read-only, locked) is reported before
    // anything is written, as opening it for writing would.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
        CannotCreateWith(path, ERROR_ACCESS_DENIED);
    }
    if (exists) {
        Handle probe(CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.IsOpen()) CannotCreateWith(path, GetLastError());
        if (GetFileType(probe.get()) != FILE_TYPE_DISK) CannotCreate(path, "Not a regular file");
    }
    const std::wstring temporary = TemporaryNameBeside(target);
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) CannotCreateWith(path, GetLastError());
    const auto discard = [&temporary] { DeleteFileW(temporary.c_str()); };
    if (!WriteAll(file.get(), bytes)) {
        file.Close();
        discard();
        throw Failure("Stream write error");
    }
    FlushFileBuffers(file.get());  // best effort, as for any save
    if (!file.Close() || !MoveIntoPlace(temporary, target, exists)) {
        discard();
        throw Failure("Stream write error");
    }
}

// The content is read and kept whole, a new file takes its folder's access rights, and
// there is no pending file yet: the defaults of IFileSystem.
FileContent FileSystem::ReadFile(const std::string& path) {
    return IFileSystem::ReadFile(path);
}

void FileSystem::ReplaceFileLike(const std::string& path, std::string_view bytes,
                                 const std::string& model) {
    IFileSystem::ReplaceFileLike(path, bytes, model);
}

std::unique_ptr<IPendingFile> FileSystem::BeginFile(const std::string& path,
                                                    const std::string& model) {
    return IFileSystem::BeginFile(path, model);
}

}  // namespace ql
