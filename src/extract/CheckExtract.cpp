#include "extract/CheckExtract.h"

#include "extract/Failure.h"
#include "extract/FieldListModel.h"

namespace ql {

namespace {

// Passes the run's feedback on and remembers whether it asked the run to stop.
class CancelWatch final : public IVerificationFeedback {
public:
    explicit CancelWatch(IVerificationFeedback& inner) : inner_(inner) {}
    void EnterStep(Step step) override { inner_.EnterStep(step); }
    bool ReportProgress(std::size_t done, std::size_t total) override {
        stopped_ = stopped_ || !inner_.ReportProgress(done, total);
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    IVerificationFeedback& inner_;
    bool stopped_ = false;
};

// Watches the run's records for as long as it lives.
class ObserverScope {
public:
    ObserverScope(VerificationRun& run, IRecordObserver& observer) : run_(run) {
        run_.SetRecordObserver(&observer);
    }
    ~ObserverScope() { run_.SetRecordObserver(nullptr); }
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;

private:
    VerificationRun& run_;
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

ExtractReport SegmentFailureReport(const VerificationRun& run, const SegmentFailure& failure) {
    ExtractReport report;
    report.extract = run.ExtractFile();
    report.rule = std::string(SegmentRuleName(failure.Rule()));
    report.message = failure.what();
    if (failure.Rule() == SegmentRule::F1 && BeginsWithByteOrderMark(run.Lines().Text())) {
        report.hint = std::string(kUnicodeFileHint);
    }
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
        const ObserverScope scope(run, builder);
        try {
            run.Verify(extractFile, context, watch, OutputPlan::Discard);
        } catch (const SegmentFailure& failure) {
            return SegmentFailureReport(run, failure);
        } catch (const SilentAbort&) {
            if (watch.Stopped() || builder.ErrorCount() == 0) throw;
        }
    }
    ExtractReport report = builder.Take();
    report.extract = extractFile;
    report.form = run.FormName();
    return report;
}

}  // namespace ql
