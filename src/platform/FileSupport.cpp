/*
 * Helpers shared by the per-system file code: system error text is trimmed for quoting, open and
 * create failures are thrown with the full path, and on Linux a large buffer's page-aligned
 * interior is hinted toward huge pages.
 */
#include "platform/FileSupport.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "extract/Failure.h"
#include "platform/FileSystem.h"

namespace ql {

std::string QuotedReason(std::string reason) {
    // Every control character or space (anything up to ' ') and every '.' is trimmed from the end.
    while (!reason.empty() &&
           (static_cast<unsigned char>(reason.back()) <= ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

std::string SystemReason(int error) {
    return QuotedReason(std::strerror(error));
}

void PreferLargePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = 2u << 20;
    if (size < 4 * kLargePage) return;
    // Begin rounds up and end rounds down to 2 MiB, so only whole large pages inside the buffer
    // are hinted: data 0x100000 with size 8 MiB gives 0x200000 to 0x800000.
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

[[noreturn]] void CannotOpen(const std::string& path, const std::string& reason) {
    throw Failure("Cannot open file \"" + FullPath(path) + "\". " + reason);
}

[[noreturn]] void CannotCreate(const std::string& path, const std::string& reason) {
    throw Failure("Cannot create file \"" + FullPath(path) + "\". " + reason);
}

}  // namespace ql
