// One value of 2 GiB in an extract: verify and check cost no more memory than the
// extract (which they map) and a fixed 64 MiB, whether the value is rejected (a bad
// amount) or accepted and written to the import file as supplied (free text).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "FaultFixture.h"

namespace ql::faults {
namespace {

constexpr std::uint64_t kValueBytes = std::uint64_t{2} << 30;
constexpr std::uint64_t kDiskNeeded = std::uint64_t{5} << 30;
constexpr std::uint64_t kAllowance = std::uint64_t{64} << 20;

// 4 KiB: blanks and quotes make the value quoted, with its quotes doubled, as free
// text; as an amount it is unreadable ("12.3.4").
const std::string kPiece = "ab \"cd\" 12.3.4 " + std::string(4096 - 15, 'x');
const std::string kQuotedPiece = "ab \"\"cd\"\" 12.3.4 " + std::string(4096 - 15, 'x');

// The KEY lines of 1098-E selecting only the first name line (code '$') or only box 1
// (code 'c'): the same length, so one file serves both by rewriting its second line.
const std::string kTextKey = "KEY 0191000000000000000000";
const std::string kAmountKey = "KEY 0190000000000000010000";

std::string Head(const std::string& key) {
    return "FORM 1098-E\r\n" + key + "\r\n{BEGIN DATA}\r\n";
}
constexpr std::string_view kTail = "\r\n{END DATA}\r\n";

// The extract with one value of `pieces` pieces.
bool WriteLongExtract(const std::string& path, std::uint64_t pieces) {
    std::ofstream out(path, std::ios::binary);
    out << Head(kTextKey);
    std::string block;
    for (int i = 0; i < 256; ++i) block += kPiece;  // 1 MiB
    const std::uint64_t perBlock = block.size() / kPiece.size();
    for (std::uint64_t left = pieces; left > 0;) {
        const std::uint64_t now = std::min(left, perBlock);
        out.write(block.data(), static_cast<std::streamsize>(now * kPiece.size()));
        left -= now;
    }
    out << kTail;
    return static_cast<bool>(out);
}

void SetKey(const std::string& path, const std::string& key) {
    const std::string head = Head(key);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    close(fd);
}

// Compares a file with `head`, `pieces` copies of `piece` and `tail`, a megabyte at a time.
bool FileIs(const std::string& path, std::string_view head, std::string_view piece,
            std::uint64_t pieces, std::string_view tail) {
    std::ifstream in(path, std::ios::binary);
    std::string chunk;
    const auto next = [&](std::size_t size) {
        chunk.resize(size);
        in.read(chunk.data(), static_cast<std::streamsize>(size));
        return in.gcount() == static_cast<std::streamsize>(size);
    };
    if (!next(head.size()) || chunk != head) return false;
    std::string block;
    for (int i = 0; i < 256; ++i) block += piece;
    const std::uint64_t perBlock = block.size() / piece.size();
    for (std::uint64_t left = pieces; left > 0;) {
        const std::uint64_t now = std::min(left, perBlock);
        if (!next(now * piece.size()) || chunk != std::string_view(block).substr(0, chunk.size())) {
            return false;
        }
        left -= now;
    }
    if (!next(tail.size()) || chunk != tail) return false;
    return in.peek() == std::char_traits<char>::eof();
}

class LongValue : public FaultFixture {
protected:
    static bool DiskHasRoom(const fs::path& folder) {
        struct statvfs disk{};
        if (statvfs(folder.c_str(), &disk) != 0) return false;
        return std::uint64_t{disk.f_bavail} * disk.f_frsize >= kDiskNeeded;
    }

    // The most the tool may hold besides the extract; sanitizers keep shadow memory and
    // freed blocks of their own.
    static std::uint64_t Allowance() {
#if defined(__SANITIZE_ADDRESS__)
        return kAllowance * 4;
#else
        return kAllowance;
#endif
    }

    void ExpectBounded(const ToolResult& result, std::uint64_t extractBytes) const {
        EXPECT_FALSE(result.timedOut);
        const std::uint64_t peak = static_cast<std::uint64_t>(result.peakMemoryKb) << 10;
        EXPECT_LE(peak, extractBytes + Allowance())
            << "beyond the extract: " << (static_cast<std::int64_t>(peak - extractBytes) >> 20)
            << " MiB";
    }
};

TEST_F(LongValue, TwoGibibyteValueCostsNoMoreThanTheExtractAndSixtyFourMebibytes) {
    if (!DiskHasRoom(work)) GTEST_SKIP() << "less than 5 GiB free in " << work;
    // What a value of one piece gives, to know the import line around the long one.
    const std::string small = WriteExtract("small.txt", Head(kTextKey) + kPiece + std::string(kTail));
    ASSERT_EQ(RunTool(Verify(small)).exitCode, 0);
    const std::string smallImport = ReadBytes((work / "2019DM_small.txt").string());
    const std::string quotedSmall = "\"" + kQuotedPiece + "\"";
    ASSERT_TRUE(smallImport.starts_with(quotedSmall)) << smallImport;
    const std::string importTail = smallImport.substr(quotedSmall.size());

    const std::uint64_t pieces = kValueBytes / kPiece.size();
    const std::string extract = (work / "long.txt").string();
    ASSERT_TRUE(WriteLongExtract(extract, pieces));
    const std::uint64_t extractBytes = fs::file_size(extract);
    const std::string importFile = (work / "2019DM_long.txt").string();

    {
        SCOPED_TRACE("free text: accepted and written as supplied");
        const ToolResult verified = RunTool(Verify(extract));
        EXPECT_EQ(verified.exitCode, 0) << verified.err.substr(0, 500);
        ExpectBounded(verified, extractBytes);
        EXPECT_TRUE(FileIs(importFile, "\"", kQuotedPiece, pieces, "\"" + importTail));
        fs::remove(importFile);
        const ToolResult checked = RunTool(Tool({"check", "--format", "json", extract}));
        EXPECT_EQ(checked.exitCode, 0) << checked.err.substr(0, 500);
        ExpectBounded(checked, extractBytes);
    }
    {
        SCOPED_TRACE("a bad amount: rejected, quoted by its head");
        SetKey(extract, kAmountKey);
        const ToolResult verified = RunTool(Verify(extract));
        EXPECT_EQ(verified.exitCode, 1);
        EXPECT_NE(verified.err.find("maps to an invalid currency value \"ab \"cd\" 12.3.4 x"),
                  std::string::npos)
            << verified.err.substr(0, 500);
        EXPECT_LT(verified.err.size(), 1000u);
        ExpectBounded(verified, extractBytes);
        EXPECT_FALSE(fs::exists(importFile));
        const ToolResult checked = RunTool(Tool({"check", extract}));
        EXPECT_EQ(checked.exitCode, 1);
        EXPECT_NE(checked.out.find("invalid currency value"), std::string::npos)
            << checked.out.substr(0, 500);
        EXPECT_LT(checked.out.size(), 4000u);
        ExpectBounded(checked, extractBytes);
    }
}

}  // namespace
}  // namespace ql::faults
