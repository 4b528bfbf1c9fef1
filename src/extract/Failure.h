#pragma once
// Failures carry the complete text shown to the user.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ql {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
    // A message whose text is fixed, with what it leaves out (which file, the system's
    // reason) told apart: the console tool shows it on a line of its own.
    Failure(const std::string& message, std::string detail)
        : std::runtime_error(message), detail_(std::move(detail)) {}

    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// The acceptance rules of an extract's segments, in the order they are checked: FORM
// (F1, F2), KEY (K1 to K4), data (D1 to D5).
enum class SegmentRule { F1, F2, K1, K2, K3, K4, D1, D2, D3, D4, D5 };

// "F1" .. "D5".
std::string_view SegmentRuleName(SegmentRule rule);

// An extract that breaks one of its segments' rules; the message is the user's.
class SegmentFailure : public Failure {
public:
    SegmentFailure(SegmentRule rule, const std::string& message) : Failure(message), rule_(rule) {}
    SegmentRule Rule() const { return rule_; }

private:
    SegmentRule rule_;
};

// Ends an operation without any further message (the user was told already,
// or chose to stop).
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// The failure display's text: a "." is appended when the last character's code
// is above that of "." (46).
std::string FailureDisplayText(std::string_view message);

// CR LF pairs turned into LF, for a terminal.
std::string CrLfToLf(std::string_view text);

}  // namespace ql
