#pragma once
// A check of an extract: the whole verification without saving, every value reported.

#include <cstddef>
#include <string>

#include "ExtractReport.h"
#include "Ports.h"
#include "VerificationRun.h"
#include "values/FieldTypes.h"

namespace ql {

// Runs a check of an extract with `run`. A segment rule's failure becomes the report's
// rule and message; other failures (an unreadable file) are thrown as Failure;
// SilentAbort when the feedback stopped the run.
ExtractReport CheckExtract(VerificationRun& run, const std::string& extractFile,
                           const ValueContext& context, IVerificationFeedback& feedback,
                           std::size_t detailLimit = kReportDetailLimit);

}  // namespace ql
