#pragma once
// The import file's name and folder, and the texts shown around a verification.

#include <cstddef>
#include <string>
#include <string_view>

namespace ql {

// Folder separators of file specifications on this system: "/" on POSIX systems,
// "\\/:" on Windows.
std::string_view NativePathSeparators();

struct ImportTarget {
    std::string folder;       // up to and including the last separator; may be empty
    std::string extractName;  // the extract's file name without its folder
    std::string importName;   // "2019DM_" + extractName
    std::string fullName;     // folder + importName
};

ImportTarget ImportTargetFor(std::string_view extractFile,
                             std::string_view separators = NativePathSeparators());

inline constexpr std::string_view kImportInstructionsCaption = "Data Extract Import Instructions";
inline constexpr std::string_view kSummaryCaption = "Successful Verification";

// The text of the import instructions message (lines joined by CR LF).
std::string BuildImportInstructions(const ImportTarget& target, std::string_view formName);

// The verification summary with its closing question.
std::string BuildSummaryText(std::string_view extractFile, std::string_view formName,
                             std::size_t records);
// The summary without its final blank line and question.
std::string BuildSummaryReport(std::string_view extractFile, std::string_view formName,
                               std::size_t records);

}  // namespace ql
