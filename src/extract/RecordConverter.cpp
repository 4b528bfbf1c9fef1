#include "extract/RecordConverter.h"

#include "values/StringHelpers.h"

namespace ql {

PlannedField PlanField(std::size_t index, char code) {
    PlannedField field;
    field.index = index;
    field.code = code;
    field.rule = ConversionRuleOf(code);
    field.totalled = IsTotalledCode(code);
    field.masked = IsMaskedCode(code);
    return field;
}

RecordConverter::RecordConverter(const ConversionPlan& plan, const ValueContext& context)
    : plan_(plan), context_(context) {
    Reset();
}

void RecordConverter::Reset() {
    output_.assign(plan_.defaults.begin(), plan_.defaults.end());
}

// Unselected fields hold their defaults, and every selected field's entry is replaced by
// its conversion (a record with a rejected value is never written): only the TIN-type
// column, which a TIN's write-back may have changed, needs its default back.
bool RecordConverter::Convert(std::size_t record, LineCursor& lines) {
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
    if (outcome.accepted) event.stored = output_[field.index];
    event.errorPhrase = outcome.errorPhrase;
    event.tinType = outcome.tinType;
    observer_->Value(event);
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
