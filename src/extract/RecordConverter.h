#pragma once
// Converting one recipient record under a run's plan: the output record reset, every
// selected value converted by the rule of its code, the TIN-type write-back, the record's
// comma text, and what an observer is told. Every way of converting a data segment (one
// thread or several, stopping at the first rejected value or collecting them all) goes
// through it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/CommaText.h"
#include "extract/ExtractLines.h"
#include "extract/RecordObserver.h"
#include "values/FieldTypes.h"

namespace ql {

// One selected field, with what converting its values needs looked up once per run.
struct PlannedField {
    std::size_t index = 0;  // catalogue index
    char code = '$';
    ConversionRule rule = nullptr;
    bool mayReject = true;  // MayRejectValues
    bool keepsValue = false;  // StoresValueAsIs
    bool watched = false;   // the observer is told its accepted values
    bool plainAmountsAtEnd = false;  // ...and takes its amounts at the record's end
    bool totalled = false;  // IsTotalledCode
    bool masked = false;    // IsMaskedCode
    char amountCode = 0;    // 'c' or 'C' for an amount: WritePlainAmountOf reads its values
};

// A field of the form, selected or not, planned for a run.
PlannedField PlanField(std::size_t index, char code);

// What converting the records of one run needs, fetched once per run.
struct ConversionPlan {
    std::vector<PlannedField> fields;        // the selected fields, in record order
    std::vector<std::string_view> defaults;  // the default of every field of the form
    std::int32_t tinTypeIndex = -1;          // catalogue index of the TIN-type column, or -1
    CommaLayout layout;  // the selected fields and the TIN-type column change per record
};

// The layout of a plan's comma text, made once its fields are known.
CommaLayout LayoutOf(const ConversionPlan& plan);

// A value that its rule rejected.
struct RejectedValue {
    std::size_t record = 0;    // counted from 1 within the data segment
    std::size_t position = 0;  // within the record, counted from 1
    std::size_t index = 0;     // catalogue index of its field
    std::string_view phrase;
    std::string_view line;
};

class RecordConverter {
public:
    RecordConverter(const ConversionPlan& plan, const ValueContext& context);

    // Without an observer (nullptr) a record stops at its first rejected value; with one
    // every value is converted and the observer is told every rejected value, every
    // accepted value of a watched field and the record's end. Before the record
    // WantOutputFrom names, values that every rule accepts are converted only when watched.
    void WatchWith(IRecordObserver* observer) { observer_ = observer; }
    // Records numbered below `record` whose output goes nowhere (only their number counts)
    // are only checked while no observer watches: the values of fields whose rule accepts
    // every value are not converted. Output() and Rejected() are all the same as when every
    // record is converted: from `record` on, and for a record with a rejected value, the
    // record is converted in full (a rejected one after the one before it).
    void WantOutputFrom(std::size_t record) { outputFrom_ = record; }
    // The output record back to the defaults of every field.
    void Reset();
    // Converts the record numbered `record` (from 1), its values the next lines of
    // `lines` (empty values past their end). False when a value was rejected. When
    // accepted and `out` is given, the record's line is appended to it; without an
    // observer, before the record WantOutputFrom names, it is written straight from the
    // values as they are converted (the output record is not kept up to date, as for
    // records only checked).
    bool Convert(std::size_t record, LineCursor& lines, CommaLines* out = nullptr);
    // Appends the output record's comma text and CR LF.
    void AppendLine(CommaLines& out) const {
        if (longValues_.empty()) {
            out.Append(plan_.layout, output_);
        } else {
            WriteLine([&out](std::string_view piece) { out.AppendBytes(piece); });
        }
    }
    // True when the record holds a long value kept as supplied (see Output).
    bool HoldsLongValues() const { return !longValues_.empty(); }
    // Hands the output record's comma text and CR LF to `sink` in pieces, a long value
    // kept as supplied straight from the extract.
    void WriteLine(const CommaTextSink& sink) const;

    // The output record. A value of kLongValueBytes or more that its rule keeps as it is
    // is not copied here (its entry is empty): it is read from the extract when the
    // record's comma text is written.
    const std::vector<std::string>& Output() const { return output_; }
    std::vector<std::string> TakeOutput() { return std::move(output_); }
    // The first rejected value of the last record that had one.
    const RejectedValue& Rejected() const { return rejected_; }
    // Rejected values since the converter was made.
    std::size_t RejectedValues() const { return rejectedValues_; }

private:
    // Where converting one record stands.
    struct RecordState {
        std::size_t record = 0;
        bool accepted = true;
        bool wroteTinType = false;
        PlainAmount* plainAmount = nullptr;  // the next of plainAmounts_
        DroppedSign* droppedSign = nullptr;  // the next of signsDropped_
        ReadAmount* readAmount = nullptr;    // the next of readAmounts_
    };
    void BeginRecord(RecordState& state);
    bool ConvertValue(RecordState& state, const PlannedField& field, std::size_t q,
                      std::string_view line, std::string_view value);
    bool ConvertFully(std::size_t record, LineCursor& lines);
    bool ConvertTold(std::size_t record, LineCursor& lines);
    // Reads a record's values, converting only those a rule may reject; false at the first
    // rejected one.
    bool Accepts(LineCursor& lines);
    // Writes a record's line to `out` as its values are converted, values kept as they are
    // straight from the extract; false at the first rejected value and at a long value,
    // `out` then holding more than before.
    bool WritesLine(LineCursor& lines, CommaLines& out);
    void Tell(std::size_t record, std::size_t position, const PlannedField& field,
              std::string_view line, std::string_view value, const ConversionOutcome& outcome);
    void NoteTinTypeBefore();
    void EndRecord(const RecordState& state);
    std::string& TinTypeColumn() { return output_[static_cast<std::size_t>(plan_.tinTypeIndex)]; }
    void ForgetLongValues();

    const ConversionPlan& plan_;
    const ValueContext& context_;
    const bool readsPlainAmounts_;  // under a "." decimal separator
    IRecordObserver* observer_ = nullptr;
    std::vector<std::string> output_;
    // The long values of the record kept as supplied: catalogue index and the value.
    std::vector<std::pair<std::size_t, std::string_view>> longValues_;
    bool hadLongValue_ = false;  // since the last record: entries may hold outsized room
    std::string tinTypeBefore_;
    // Room for a record's plain amounts, their dropped signs and the amounts its rules read
    // otherwise, for the observer.
    std::vector<PlainAmount> plainAmounts_;
    std::vector<DroppedSign> signsDropped_;
    std::vector<ReadAmount> readAmounts_;
    RejectedValue rejected_;
    std::size_t rejectedValues_ = 0;
    std::size_t outputFrom_ = 0;
    std::optional<LineCursor> previous_;  // where the record before, only checked, begins
    std::string scratch_;                 // what checking a value stores
};

}  // namespace ql
