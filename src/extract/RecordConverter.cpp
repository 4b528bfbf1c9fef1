#include "extract/RecordConverter.h"

#include "values/StringHelpers.h"

namespace ql {

PlannedField PlanField(std::size_t index, char code) {
    PlannedField field;
    field.index = index;
    field.code = code;
    field.rule = ConversionRuleOf(code);
    field.mayReject = MayRejectValues(code);
    field.totalled = IsTotalledCode(code);
    field.masked = IsMaskedCode(code);
    return field;
}

CommaLayout LayoutOf(const ConversionPlan& plan) {
    std::vector<bool> dynamic(plan.defaults.size(), false);
    for (const PlannedField& field : plan.fields) dynamic[field.index] = true;
    if (plan.tinTypeIndex >= 0) dynamic[static_cast<std::size_t>(plan.tinTypeIndex)] = true;
    return CommaLayout(plan.defaults, dynamic);
}

RecordConverter::RecordConverter(const ConversionPlan& plan, const ValueContext& context)
    : plan_(plan), context_(context) {
    Reset();
}

void RecordConverter::Reset() {
    output_.assign(plan_.defaults.begin(), plan_.defaults.end());
    longValues_.clear();
    previous_.reset();
}

bool RecordConverter::Convert(std::size_t record, LineCursor& lines) {
    if (observer_ != nullptr || (record >= outputFrom_ && !previous_)) {
        return ConvertFully(record, lines);
    }
    const LineCursor start = lines;
    if (Accepts(lines)) {
        if (record < outputFrom_) {
            previous_ = start;
            return true;
        }
        lines = start;
        return ConvertFully(record, lines);  // accepted: it replaces every selected value
    }
    // A record converted in full up to its rejected value keeps the later values of the
    // record before it.
    if (previous_) {
        LineCursor before = *previous_;
        ConvertFully(record - 1, before);
    }
    previous_.reset();
    lines = start;
    return ConvertFully(record, lines);
}

bool RecordConverter::Accepts(LineCursor& lines) {
    for (const PlannedField& field : plan_.fields) {
        std::string_view line;
        if (!lines.Next(line)) line = {};
        if (!field.mayReject) continue;
        const std::string_view value = TrimBlanksView(line);
        const bool accepted = field.rule(value, context_, scratch_).accepted;
        if (scratch_.capacity() >= kLongValueBytes) [[unlikely]] std::string().swap(scratch_);
        if (!accepted) return false;
    }
    return true;
}

// After a record with a long value: its views go, and so does the room an entry took for
// a long value's copy, which the ordinary records after it would otherwise keep.
void RecordConverter::ForgetLongValues() {
    longValues_.clear();
    for (std::string& entry : output_) {
        if (entry.capacity() >= kLongValueBytes) std::string().swap(entry);
    }
    hadLongValue_ = false;
}

// Unselected fields hold their defaults, and every selected field's entry is replaced by
// its conversion (a record with a rejected value is never written): only the TIN-type
// column, which a TIN's write-back may have changed, needs its default back.
bool RecordConverter::ConvertFully(std::size_t record, LineCursor& lines) {
    if (hadLongValue_) ForgetLongValues();
    if (plan_.tinTypeIndex >= 0) {
        TinTypeColumn().assign(plan_.defaults[static_cast<std::size_t>(plan_.tinTypeIndex)]);
    }
    bool accepted = true;
    bool wroteTinType = false;
    for (std::size_t q = 0; q < plan_.fields.size(); ++q) {
        const PlannedField& field = plan_.fields[q];
        std::string_view line;
        if (!lines.Next(line)) line = {};
        const std::string_view value = TrimBlanksView(line);
        const ConversionOutcome outcome = field.rule(value, context_, output_[field.index]);
        if (value.size() >= kLongValueBytes) [[unlikely]] {
            hadLongValue_ = true;
            if (outcome.storedIsValue) longValues_.emplace_back(field.index, value);
        }
        if (observer_ && (!outcome.accepted || field.watched)) {
            Tell(record, q + 1, field, line, value, outcome);
        }
        if (!outcome.accepted) {
            if (accepted)
                rejected_ = RejectedValue{record, q + 1, field.index, outcome.errorPhrase, line};
            accepted = false;
            ++rejectedValues_;
            if (!observer_) return false;
            continue;
        }
        // Only a TIN's rule yields a TIN type.
        if (!outcome.tinType.empty() && plan_.tinTypeIndex >= 0) {
            if (observer_ && !wroteTinType) NoteTinTypeBefore();
            wroteTinType = true;
            TinTypeColumn().assign(outcome.tinType);
        }
    }
    if (observer_) EndRecord(record, accepted, wroteTinType);
    return accepted;
}

void RecordConverter::Tell(std::size_t record, std::size_t position, const PlannedField& field,
                           std::string_view line, std::string_view value,
                           const ConversionOutcome& outcome) {
    ValueEvent event;
    event.record = record;
    event.position = position;
    event.index = field.index;
    event.code = field.code;
    event.line = line;
    event.value = value;
    event.accepted = outcome.accepted;
    if (outcome.accepted) event.stored = outcome.storedIsValue ? value : output_[field.index];
    event.errorPhrase = outcome.errorPhrase;
    event.tinType = outcome.tinType;
    observer_->Value(event);
}

void RecordConverter::WriteLine(const CommaTextSink& sink) const {
    std::vector<std::string_view> values(output_.begin(), output_.end());
    for (const auto& [index, value] : longValues_) values[index] = value;
    WriteCommaLineInPieces(values, sink);
}

// Keeps the TIN-type column as it stands before a write-back may replace it.
void RecordConverter::NoteTinTypeBefore() {
    tinTypeBefore_.assign(TinTypeColumn());
}

void RecordConverter::EndRecord(std::size_t record, bool accepted, bool wroteTinType) {
    RecordEnd end;
    end.record = record;
    end.accepted = accepted;
    end.output = &output_;
    if (plan_.tinTypeIndex >= 0) {
        if (!wroteTinType) NoteTinTypeBefore();
        end.tinTypeBefore = tinTypeBefore_;
        end.tinTypeAfter = TinTypeColumn();
    }
    observer_->EndRecord(end);
}

}  // namespace ql
