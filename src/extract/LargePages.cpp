/*
 * Holds one process-wide advice function in an atomic pointer and forwards each large-pages
 * request to it.
 */
#include "extract/LargePages.h"

#include <atomic>

namespace ql {

namespace {

std::atomic<LargePagesAdvice> gAdvice{nullptr};

}  // namespace

void InstallLargePagesAdvice(LargePagesAdvice advice) {
    gAdvice.store(advice, std::memory_order_relaxed);
}

void AdviseLargePages(void* data, std::size_t size) {
    const LargePagesAdvice advice = gAdvice.load(std::memory_order_relaxed);
    // Without installed advice the request does nothing.
    if (advice != nullptr) advice(static_cast<char*>(data), size);
}

}  // namespace ql
