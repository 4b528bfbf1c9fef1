/*
 * RunHandler runs a handler and shows what escapes it in at most one error box with an OK button
 * and the module's title. A Failure's message gains a period unless it is empty or ends in a
 * period, exclamation mark or quote; std::bad_alloc shows "Out of memory.", another std::exception
 * its text with a period, any other thrown value "Unexpected failure.", and SilentAbort or a
 * normal return show nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "FakeDialogs.h"
#include "extract/Failure.h"
#include "ui/FailureDisplay.h"

namespace ql::testing {
namespace {

struct EscapeCase {
    const char* name;
    std::function<void()> handler;
    const char* shown;  // nullptr: nothing shown
};

class FailureDisplayTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(FailureDisplayTest, ShowsWhatEscapesAHandlerOnce) {
    FakeDialogs dialogs;
    RunHandler(dialogs, nullptr, GetParam().handler);
    if (GetParam().shown == nullptr) {
        EXPECT_TRUE(dialogs.messages.empty());
        return;
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const RecordedMessage& box = dialogs.messages.front();
    // The expected title ends in a space, and the comparison is exact.
    EXPECT_EQ(box.title, "Quillory Data Merge Module ");
    EXPECT_EQ(box.text, GetParam().shown);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, FailureDisplayTest,
    ::testing::Values(
        EscapeCase{"FileNameGetsPeriod", [] { throw Failure("EXTRACT = C:\\DATA\\W2.txt"); },
                   "EXTRACT = C:\\DATA\\W2.txt."},
        EscapeCase{"EndsInPeriod", [] { throw Failure("FORM segment not found."); },
                   "FORM segment not found."},
        EscapeCase{"EndsInExclamation", [] { throw Failure("Stop!"); }, "Stop!"},
        EscapeCase{"EndsInQuote", [] { throw Failure("maps \"12.3.4\""); }, "maps \"12.3.4\""},
        EscapeCase{"Empty", [] { throw Failure(""); }, ""},
        EscapeCase{"SilentAbort", [] { throw SilentAbort(); }, nullptr},
        EscapeCase{"NoFailure", [] {}, nullptr},
        EscapeCase{"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory."},
        EscapeCase{"OtherException", [] { throw std::runtime_error("vector too long"); },
                   "vector too long."},
        EscapeCase{"NotAnException", [] { throw 42; }, "Unexpected failure."}),
    [](const ::testing::TestParamInfo<EscapeCase>& test) { return test.param.name; });

}  // namespace
}  // namespace ql::testing
