#pragma once
// Zip archives in memory through minizip: reading the entries of mapped bytes, inflated a
// piece at a time within bounds, and writing an archive into a string.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Bounds on what one entry may inflate to: a zip bomb fails instead of filling memory.
struct InflateLimits {
    std::uint64_t maxBytes = 1ull << 30;     // 1 GiB
    std::uint64_t maxRatio = 100;            // times the entry's compressed size ...
    std::uint64_t ratioFloor = 1ull << 20;   // ... once past 1 MiB
};

class ZipReader {
public:
    // Throws SheetError when the bytes are not a zip archive.
    explicit ZipReader(std::string_view bytes, InflateLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Entry names are compared without letter case, as a package's part names are.
    bool Has(const std::string& name);
    // Makes `name` the entry that NextPiece reads; false when there is none.
    bool Open(const std::string& name);
    // The next inflated piece of the open entry; empty at its end. Throws SheetError when
    // the entry is damaged, encrypted or inflates past the limits.
    std::string_view NextPiece();

private:
    void CloseEntry();

    struct Source;
    std::unique_ptr<Source> source_;
    void* zip_ = nullptr;
    InflateLimits limits_;
    bool entryOpen_ = false;
    std::string entryName_;
    std::uint64_t entryLimit_ = 0;
    std::uint64_t inflated_ = 0;
    std::vector<char> buffer_;
};

// Deflated entries with a fixed time stamp: the same entries give the same bytes.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // `level`: zlib's compression level, 0 for stored.
    void Add(const std::string& name, std::string_view bytes, int level = 6);
    std::string Finish();

private:
    struct Sink;
    std::unique_ptr<Sink> sink_;
    void* zip_ = nullptr;
};

}  // namespace ql
