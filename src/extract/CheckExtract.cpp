/*
 * Runs a full verification that writes nothing, while an ExtractReportBuilder observes the
 * records, and turns the outcome into an ExtractReport. CancelWatch wraps the caller's feedback so
 * that a SilentAbort caused by the user stopping can be told apart from one that follows rejected
 * values. A SegmentFailure becomes a report that names the rule and its message. It adds a hint
 * for a byte order mark under rule F1, or for the out-of-step record under D5. For rules other
 * than F1 and F2 it also adds the form name and, when the form has a TIN-type field, empty
 * TIN-type counts.
 */
#include "extract/CheckExtract.h"

#include "extract/Failure.h"
#include "extract/FieldListModel.h"
#include "extract/ProblemAdvice.h"
#include "values/StringHelpers.h"

namespace ql {

namespace {

// Passes the run's feedback on and remembers whether it asked the run to stop.
class CancelWatch final : public IVerificationFeedback {
public:
    explicit CancelWatch(IVerificationFeedback& inner) : inner_(inner) {}
    void EnterStep(Step step) override { inner_.EnterStep(step); }
    bool ReportProgress(std::size_t done, std::size_t total) override {
        // Once set, stopped_ stays true: later progress still reaches the inner feedback, but the
        // answer stays false.
        stopped_ = stopped_ || !inner_.ReportProgress(done, total);
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    IVerificationFeedback& inner_;
    bool stopped_ = false;
};

bool FormHasTinType(const FieldListModel& fields) {
    for (int i = 0; i < fields.FieldItemCount(); ++i) {
        if (IsTinTypeCode(fields.FieldItemTypeCode(i))) return true;
    }
    return false;
}

bool IsFormRule(SegmentRule rule) {
    return rule == SegmentRule::F1 || rule == SegmentRule::F2;
}

// The line is upper-cased before comparing, so "{begin data}" also matches; the marker itself must
// already be upper case.
bool IsMarker(std::string_view line, std::string_view marker) {
    return UpperCaseAscii(line) == marker;
}

// Why rule D5 failed: the record where the values stop fitting their fields' types.
std::optional<std::string> OutOfStepHint(const VerificationRun& run, const ValueContext& context) {
    // Only checked items are used, each keeping its catalogue index, so the field order matches
    // the columns of the data lines.
    std::vector<RecordField> fields;
    const auto& items = run.FieldList().Items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].checked) fields.push_back({index, items[index].caption, items[index].typeCode});
    }
    std::vector<std::string_view> data;
    std::size_t firstDataLine = 0;
    LineCursor cursor = run.Lines().Lines();
    std::string_view line;
    for (std::size_t number = 1; cursor.Next(line); ++number) {
        if (firstDataLine == 0) {
            if (IsMarker(line, "{BEGIN DATA}")) firstDataLine = number + 1;
            continue;
        }
        // The data runs up to END DATA or, without that marker, to the end of the text.
        if (IsMarker(line, "{END DATA}")) break;
        data.push_back(line);
    }
    const std::optional<OutOfStep> step = FindOutOfStep(data, firstDataLine, fields, context);
    if (!step) return std::nullopt;
    return OutOfStepText(*step, fields.size(), data.size());
}

ExtractReport SegmentFailureReport(const VerificationRun& run, const SegmentFailure& failure,
                                   const ValueContext& context) {
    ExtractReport report;
    report.extract = run.ExtractFile();
    report.rule = std::string(SegmentRuleName(failure.Rule()));
    report.message = failure.what();
    if (failure.Rule() == SegmentRule::F1 && BeginsWithByteOrderMark(run.Lines().Text())) {
        report.hint = std::string(kUnicodeFileHint);
    }
    // For D5 this replaces any hint set above and may leave none when FindOutOfStep finds no
    // record.
    if (failure.Rule() == SegmentRule::D5) report.hint = OutOfStepHint(run, context);
    // The form rules F1 and F2 give no form name or TIN-type counts.
    if (!IsFormRule(failure.Rule())) {
        report.form = run.FormName();
        if (FormHasTinType(run.FieldList())) report.tinTypes = TinTypeCounts{};
    }
    return report;
}

}  // namespace

ExtractReport CheckExtract(VerificationRun& run, const std::string& extractFile,
                           const ValueContext& context, IVerificationFeedback& feedback,
                           std::size_t detailLimit) {
    ExtractReportBuilder builder(context, detailLimit);
    CancelWatch watch(feedback);
    {
        // The builder observes records only inside this block, so the scope has ended before Take
        // is called.
        const RecordObserverScope scope(run, builder);
        try {
            run.Verify(extractFile, context, watch, OutputPlan::Discard);
        } catch (const SegmentFailure& failure) {
            // A segment failure discards whatever the builder has gathered.
            return SegmentFailureReport(run, failure, context);
        } catch (const SilentAbort&) {
            // The abort is rethrown when the user stopped or no value was rejected. Otherwise it
            // came after rejected values, and the builder's report is returned.
            if (watch.Stopped() || builder.ErrorCount() == 0) throw;
        }
    }
    ExtractReport report = builder.Take();
    report.extract = extractFile;
    report.form = run.FormName();
    return report;
}

}  // namespace ql
