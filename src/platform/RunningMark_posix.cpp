#include "platform/RunningMark.h"

namespace ql {

// Files of a running program can be replaced here: no mark is needed.
RunningMark::RunningMark() = default;
RunningMark::~RunningMark() = default;

}  // namespace ql
