/*
 * Text helpers for failures: rule names, the display form of a message, and CR LF folded to LF.
 */
#include "extract/Failure.h"

#include <array>

namespace ql {

std::string_view SegmentRuleName(SegmentRule rule) {
    static constexpr std::array<std::string_view, 11> kNames = {"F1", "F2", "K1", "K2", "K3", "K4",
                                                                "D1", "D2", "D3", "D4", "D5"};
    // The enum's value indexes the table, so the names must follow the enum's declaration order.
    return kNames[static_cast<std::size_t>(rule)];
}

std::string FailureDisplayText(std::string_view message) {
    std::string text(message);
    // So "Done" becomes "Done." while "Done." and "Done!" (code 33) stay unchanged.
    if (!text.empty() &&
        static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

std::string CrLfToLf(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

}  // namespace ql
