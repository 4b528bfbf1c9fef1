/*
 * Gives minizip a file held in memory, so a workbook is read from bytes the caller holds and
 * written into a string, with no file on disk. MemoryFunctions hands minizip a table of callbacks
 * whose opaque pointer is a MemoryFile, and OpenMemory returns that pointer as the stream, so
 * every later call works on it. ZipReader finds an entry, opens it and inflates it through
 * NextPiece into one reused buffer, counted against a limit for that entry. ZipWriter adds whole
 * entries in turn, and Finish writes the archive's directory and hands the bytes out.
 */
#include "sheets/ZipMemory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <unzip.h>
#include <zip.h>

#include "sheets/SheetReading.h"

namespace ql {

namespace {

// Size of the reused inflate buffer, and so the most bytes one NextPiece returns.
constexpr std::size_t kPieceBytes = 64 * 1024;

// A file of bytes in memory for minizip's file functions: read, or written and grown.
struct MemoryFile {
    std::string_view readable;
    std::string* writable = nullptr;
    std::uint64_t position = 0;

    std::uint64_t Size() const { return writable ? writable->size() : readable.size(); }
};

voidpf OpenMemory(voidpf opaque, const void*, int) { return opaque; }

// Copies up to size bytes from the position on and moves past them; at or past the end it returns
// 0, which minizip takes as the end of the data.
uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& file = *static_cast<MemoryFile*>(stream);
    const std::string_view bytes = file.writable ? std::string_view(*file.writable) : file.readable;
    if (file.position >= bytes.size()) return 0;
    const auto count = static_cast<uLong>(std::min<std::uint64_t>(size, bytes.size() - file.position));
    std::memcpy(buffer, bytes.data() + file.position, count);
    file.position += count;
    return count;
}

uLong WriteMemory(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto& file = *static_cast<MemoryFile*>(stream);
    if (!file.writable) return 0;
    std::string& bytes = *file.writable;
    // A seek past the end of a written file leaves a gap, which is filled with zero bytes here
    // before the write.
    if (file.position > bytes.size()) bytes.resize(file.position);
    const auto* data = static_cast<const char*>(buffer);
    // Bytes already there from the position on are overwritten and the rest appended: with 10
    // bytes, position 8 and 5 new bytes, 2 are replaced and 3 added, giving 13.
    const std::size_t overlap = std::min<std::uint64_t>(size, bytes.size() - file.position);
    bytes.replace(file.position, overlap, data, size);
    file.position += size;
    return size;
}

ZPOS64_T TellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& file = *static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file.position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file.Size(); break;
    default: return -1;
    }
    // target < base catches an offset that wraps past 2^64; only a written file may seek past its
    // end.
    const std::uint64_t target = base + offset;
    if (target < base || (!file.writable && target > file.Size())) return -1;
    file.position = target;
    return 0;
}

int CloseMemory(voidpf, voidpf) { return 0; }
int ErrorMemory(voidpf, voidpf) { return 0; }

zlib_filefunc64_def MemoryFunctions(MemoryFile& file) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenMemory;
    functions.zread_file = ReadMemory;
    functions.zwrite_file = WriteMemory;
    functions.ztell64_file = TellMemory;
    functions.zseek64_file = SeekMemory;
    functions.zclose_file = CloseMemory;
    functions.zerror_file = ErrorMemory;
    functions.opaque = &file;
    return functions;
}

unzFile Unz(void* zip) { return static_cast<unzFile>(zip); }
zipFile Zip(void* zip) { return static_cast<zipFile>(zip); }

std::string NotWorkbook(const std::string& why) {
    return "The file is not an Excel workbook (.xlsx): " + why;
}

}  // namespace

// On the heap because minizip keeps the address of this MemoryFile for as long as the archive is
// open.
struct ZipReader::Source {
    MemoryFile file;
};

ZipReader::ZipReader(std::string_view bytes, InflateLimits limits)
    : source_(std::make_unique<Source>()), limits_(limits), buffer_(kPieceBytes) {
    source_->file.readable = bytes;
    zlib_filefunc64_def functions = MemoryFunctions(source_->file);
    // OpenMemory ignores the name and returns the MemoryFile. bytes is only viewed, so it must
    // outlive the reader.
    zip_ = unzOpen2_64("workbook", &functions);
    if (!zip_) throw SheetError(NotWorkbook("it is not a zip archive, as a workbook is."));
}

ZipReader::~ZipReader() {
    CloseEntry();
    unzClose(Unz(zip_));
}

bool ZipReader::Has(const std::string& name) {
    // Mode 2 compares names without letter case; a found entry also becomes minizip's current
    // file, which Open relies on.
    return unzLocateFile(Unz(zip_), name.c_str(), 2) == UNZ_OK;
}

bool ZipReader::Open(const std::string& name) {
    CloseEntry();
    if (!Has(name)) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(Unz(zip_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw SheetError(NotWorkbook("its part " + name + " cannot be read."));
    // Bit 0 of an entry's general purpose flags marks it as encrypted in the zip format.
    if (info.flag & 1) throw SheetError(NotWorkbook("its part " + name + " is encrypted."));
    if (unzOpenCurrentFile(Unz(zip_)) != UNZ_OK)
        throw SheetError(NotWorkbook("its part " + name + " is damaged or packed in an unknown way."));
    entryOpen_ = true;
    entryName_ = name;
    inflated_ = 0;
    // The limit is the compressed size times maxRatio, no lower than ratioFloor and no higher than
    // maxBytes. With the defaults, 5 KiB packed allows 1 MiB, 2 MiB packed allows 200 MiB, and 50
    // MiB packed is capped at 1 GiB.
    const std::uint64_t byRatio = std::max<std::uint64_t>(limits_.ratioFloor, info.compressed_size * limits_.maxRatio);
    entryLimit_ = std::min(limits_.maxBytes, byRatio);
    return true;
}

std::string_view ZipReader::NextPiece() {
    if (!entryOpen_) return {};
    // The view returned below points into buffer_, so it holds only until the next call.
    const int count = unzReadCurrentFile(Unz(zip_), buffer_.data(), static_cast<unsigned>(buffer_.size()));
    if (count < 0) throw SheetError(NotWorkbook("its part " + entryName_ + " is damaged."));
    if (count == 0) {
        // A failure when the entry is closed at its end counts as damage.
        const int closed = unzCloseCurrentFile(Unz(zip_));
        entryOpen_ = false;
        if (closed != UNZ_OK) throw SheetError(NotWorkbook("its part " + entryName_ + " is damaged."));
        return {};
    }
    inflated_ += static_cast<std::uint64_t>(count);
    if (inflated_ > entryLimit_)
        throw SheetError("The workbook's part " + entryName_ +
                         " unpacks to far more than its packed size (more than " +
                         std::to_string(entryLimit_ >> 20) +
                         " MiB): the file is damaged or built to exhaust memory, and is not read.");
    return {buffer_.data(), static_cast<std::size_t>(count)};
}

void ZipReader::CloseEntry() {
    if (entryOpen_) unzCloseCurrentFile(Unz(zip_));
    entryOpen_ = false;
}

struct ZipWriter::Sink {
    std::string bytes;
    MemoryFile file;
};

ZipWriter::ZipWriter() : sink_(std::make_unique<Sink>()) {
    // The MemoryFile writes into the string beside it in the same heap Sink, so both keep the
    // addresses minizip holds.
    sink_->file.writable = &sink_->bytes;
    zlib_filefunc64_def functions = MemoryFunctions(sink_->file);
    zip_ = zipOpen2_64("workbook", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip_) throw std::runtime_error("cannot start a zip archive in memory");
}

ZipWriter::~ZipWriter() {
    if (zip_) zipClose(Zip(zip_), nullptr);
}

void ZipWriter::Add(const std::string& name, std::string_view bytes, int level) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;  // the earliest time a zip entry can state
    info.tmz_date.tm_mday = 1;
    // Level 0 stores the entry as method 0; any other level deflates at that level.
    const int method = level == 0 ? 0 : Z_DEFLATED;
    if (zipOpenNewFileInZip64(Zip(zip_), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                              0) != ZIP_OK ||
        zipWriteInFileInZip(Zip(zip_), bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(Zip(zip_)) != ZIP_OK)
        throw std::runtime_error("cannot add " + name + " to a zip archive in memory");
}

std::string ZipWriter::Finish() {
    const int closed = zipClose(Zip(zip_), nullptr);
    // Cleared so the destructor does not close the archive a second time.
    zip_ = nullptr;
    if (closed != ZIP_OK) throw std::runtime_error("cannot finish a zip archive in memory");
    return std::move(sink_->bytes);
}

}  // namespace ql
