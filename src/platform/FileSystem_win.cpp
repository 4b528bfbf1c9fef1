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
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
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

namespace {

bool IsDriveLetterPath(std::wstring_view path) {
    return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

// The form people read, and that Quillory's importer and the Open dialog take: a drive
// letter or server path without the \\?\ prefix, unless the name is too long to work
// without it.
std::wstring WithoutLongPrefix(const std::wstring& full) {
    std::wstring plain;
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        plain = L"\\\\" + full.substr(8);
    } else if (full.rfind(L"\\\\?\\", 0) == 0 && IsDriveLetterPath(std::wstring_view(full).substr(4))) {
        plain = full.substr(4);
    } else {
        return full;
    }
    return plain.size() < MAX_PATH - 12 ? plain : full;
}

}  // namespace

// Backslashes only, "." and ".." resolved against the working folder, and no \\?\ prefix
// that the name does not need: the folder a user is told and Quillory is given.
std::string FullPath(const std::string& path) {
    return Narrow(WithoutLongPrefix(FullWidePath(path)));
}

// The system's own completion of a name, which works on the text alone.
std::string AbsoluteFileName(const std::string& name) {
    return name.empty() ? name : FullPath(name);
}

namespace {

// A file on disk opened for reading, and its size. A pipe or device would block or have no
// size: only files on disk are read.
Handle OpenFileOnDisk(const std::string& path, LARGE_INTEGER& size) {
    Handle file(CreateFileW(SystemPathOf(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen()) CannotOpenLastError(path);
    if (GetFileType(file.get()) != FILE_TYPE_DISK) CannotOpen(path, "Not a regular file");
    if (!GetFileSizeEx(file.get(), &size)) CannotOpenLastError(path);
    return file;
}

}  // namespace

std::string FileSystem::ReadWholeFile(const std::string& path) {
    LARGE_INTEGER size{};
    Handle file = OpenFileOnDisk(path, size);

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

namespace {

// A name that replaces nothing but a file on disk the process may write: a folder, a
// read-only or locked file, a device is reported before anything is written, as opening it
// for writing would. A symbolic link or junction (a reparse point) is refused, whoever made
// it: written through, it would send the content wherever it points.
void CheckReplaceable(const std::string& path, const std::wstring& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        CannotCreate(path, "Is a symbolic link, which is neither written through nor replaced");
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) CannotCreateWith(path, ERROR_ACCESS_DENIED);
    if (attributes & FILE_ATTRIBUTE_READONLY) CannotCreateWith(path, ERROR_ACCESS_DENIED);
    Handle probe(CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.IsOpen()) CannotCreateWith(path, GetLastError());
    if (GetFileType(probe.get()) != FILE_TYPE_DISK) CannotCreate(path, "Not a regular file");
}

// Marks an open file to be deleted when its last handle closes (true), or no longer
// (false): a pending file that the process never commits goes away even when the process
// is ended, as no name of ours is left to clean up.
bool SetDeletedOnClose(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != 0;
}

// New content under a short temporary name beside the target, put in place only once it
// is complete (ReplaceFileW, else a replacing move), so that a failure never leaves a
// partial or truncated file behind. Until then it is marked for deletion, so that nothing
// is left when the process ends without committing it, however it ends.
class PendingFile : public IPendingFile {
public:
    // Nothing, with the last error set, when the temporary file cannot be created.
    static std::unique_ptr<PendingFile> Create(const std::string& path) {
        std::wstring target = SystemPathOf(path);
        std::wstring temporary = TemporaryNameBeside(target);
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        return std::unique_ptr<PendingFile>(
            new PendingFile(path, std::move(target), std::move(temporary), file));
    }
    ~PendingFile() override {
        if (committed_) return;
        file_.Close();
        DeleteFileW(temporary_.c_str());  // where the mark could not be set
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
        const bool exists = GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
        FlushFileBuffers(file_.get());  // best effort, as for any save
        if (markedForDeletion_ && !SetDeletedOnClose(file_.get(), false)) {
            throw Failure("Stream write error");
        }
        markedForDeletion_ = false;
        if (!file_.Close() || !MoveIntoPlace(temporary_, target_, exists)) {
            throw Failure("Stream write error");
        }
        committed_ = true;
    }

private:
    PendingFile(std::string path, std::wstring target, std::wstring temporary, HANDLE file)
        : path_(std::move(path)),
          target_(std::move(target)),
          temporary_(std::move(temporary)),
          file_(file),
          markedForDeletion_(SetDeletedOnClose(file, true)) {}

    std::string path_;
    std::wstring target_;
    std::wstring temporary_;
    Handle file_;
    bool markedForDeletion_;
    bool committed_ = false;
    bool failed_ = false;
};

void ReplaceWith(const std::string& path, std::string_view bytes) {
    CheckReplaceable(path, SystemPathOf(path));
    const std::unique_ptr<PendingFile> file = PendingFile::Create(path);
    if (!file) CannotCreateWith(path, GetLastError());
    if (!file->Write(bytes)) throw Failure("Stream write error");
    file->Commit();
}

// A read-only view of the whole file; empty when the system cannot map it.
std::string_view MapView(HANDLE file, std::size_t size) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return {};
    // The view keeps the mapping alive once its handle is closed.
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    CloseHandle(mapping);
    if (view == nullptr) return {};
    return {static_cast<const char*>(view), size};
}

}  // namespace

// New content never leaves a partial or truncated file behind: see PendingFile.
void FileSystem::ReplaceFile(const std::string& path, std::string_view bytes) {
    ReplaceWith(path, bytes);
}

namespace {

bool SameVersion(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other) {
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow &&
           one.nFileSizeHigh == other.nFileSizeHigh && one.nFileSizeLow == other.nFileSizeLow &&
           CompareFileTime(&one.ftLastWriteTime, &other.ftLastWriteTime) == 0;
}

// The content tells that its file changed when the name now reaches another file, or one
// of another size or last write time, than the one read.
FileContent WithChangeProbe(FileContent content, const std::string& path, HANDLE file) {
    BY_HANDLE_FILE_INFORMATION read{};
    if (!GetFileInformationByHandle(file, &read)) return content;
    content.SetChangeProbe([path, read] {
        BY_HANDLE_FILE_INFORMATION now{};
        return !FileIdentityOf(path, now) || !SameVersion(read, now);
    });
    return content;
}

}  // namespace

// The file's pages are mapped read-only instead of copied into fresh memory; where the
// system cannot map it, it is read as a whole. While mapped, the file cannot be cut short;
// a file rewritten or replaced meanwhile is told by the content's change probe.
FileContent FileSystem::ReadFile(const std::string& path) {
    LARGE_INTEGER size{};
    Handle file = OpenFileOnDisk(path, size);
    const auto bytes = static_cast<std::size_t>(size.QuadPart);
    if (bytes == 0) return WithChangeProbe(FileContent(std::string()), path, file.get());
    const std::string_view view = MapView(file.get(), bytes);
    if (view.data() == nullptr) {
        return WithChangeProbe(FileContent(ReadWholeFile(path)), path, file.get());
    }
    return WithChangeProbe(FileContent(view, [data = view.data()] { UnmapViewOfFile(data); }),
                           path, file.get());
}

// A new file takes its folder's access rights on Windows: the model is not needed.
void FileSystem::ReplaceFileLike(const std::string& path, std::string_view bytes,
                                 const std::string& /*model*/) {
    ReplaceWith(path, bytes);
}

void FileSystem::ReplaceFileWithRightsOf(const std::string& path, std::string_view bytes,
                                         const std::string& /*model*/) {
    ReplaceWith(path, bytes);
}

std::unique_ptr<IPendingFile> FileSystem::BeginFile(const std::string& path,
                                                    const std::string& /*model*/) {
    return PendingFile::Create(path);
}

// A new file takes its folder's access rights on Windows, a replaced one too.
std::unique_ptr<IPendingFile> FileSystem::BeginFileWithRightsOf(const std::string& path,
                                                                const std::string& model) {
    return BeginFile(path, model);
}

}  // namespace ql
