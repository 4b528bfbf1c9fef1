#include "platform/RunningMark.h"

#include <windows.h>

namespace ql {

// Every instance opens the same mutex; it goes away with the last of them, also when a
// program is ended abruptly.
RunningMark::RunningMark() : handle_(CreateMutexW(nullptr, FALSE, kRunningMarkName)) {}

RunningMark::~RunningMark() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

}  // namespace ql
