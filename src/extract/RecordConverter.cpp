#include "extract/RecordConverter.h"

#include <algorithm>
#include <cstring>

#include "values/PlainAmount.h"
#include "values/StringHelpers.h"

namespace ql {

PlannedField PlanField(std::size_t index, char code) {
    PlannedField field;
    field.index = index;
    field.code = code;
    field.rule = ConversionRuleOf(code);
    field.mayReject = MayRejectValues(code);
    field.keepsValue = StoresValueAsIs(code);
    field.totalled = IsTotalledCode(code);
    field.masked = IsMaskedCode(code);
    field.amountCode = code == 'c' || code == 'C' ? code : '\0';
    return field;
}

CommaLayout LayoutOf(const ConversionPlan& plan) {
    std::vector<bool> dynamic(plan.defaults.size(), false);
    for (const PlannedField& field : plan.fields) dynamic[field.index] = true;
    if (plan.tinTypeIndex >= 0) dynamic[static_cast<std::size_t>(plan.tinTypeIndex)] = true;
    return CommaLayout(plan.defaults, dynamic);
}

RecordConverter::RecordConverter(const ConversionPlan& plan, const ValueContext& context)
    : plan_(plan),
      context_(context),
      readsPlainAmounts_(context.settings.decimalSeparator == '.'),
      plainAmounts_(plan.fields.size()),
      signsDropped_(plan.fields.size()),
      readAmounts_(plan.fields.size()) {
    Reset();
}

void RecordConverter::Reset() {
    output_.assign(plan_.defaults.begin(), plan_.defaults.end());
    longValues_.clear();
    previous_.reset();
}

bool RecordConverter::Convert(std::size_t record, LineCursor& lines, CommaLines* out) {
    if (observer_ != nullptr) {
        const bool accepted =
            record < outputFrom_ ? ConvertTold(record, lines) : ConvertFully(record, lines);
        if (accepted && out != nullptr) AppendLine(*out);
        return accepted;
    }
    if (record >= outputFrom_ && !previous_) {
        if (!ConvertFully(record, lines)) return false;
        if (out != nullptr) AppendLine(*out);
        return true;
    }
    const LineCursor start = lines;
    const std::size_t written = out != nullptr ? out->Size() : 0;
    const bool accepted = out != nullptr ? WritesLine(lines, *out) : Accepts(lines);
    if (accepted && record < outputFrom_) {
        previous_ = start;
        return true;
    }
    if (out != nullptr) out->CutTo(written);
    // The record is converted in full: the last, one with a long value, or one with a
    // rejected value, which keeps the later values of the record before it.
    if (!accepted && previous_) {
        LineCursor before = *previous_;
        ConvertFully(record - 1, before);
    }
    lines = start;
    if (!ConvertFully(record, lines)) {
        previous_.reset();
        return false;
    }
    if (out != nullptr) AppendLine(*out);
    previous_ = start;
    return true;
}

namespace {

// Replaces the bytes [at, end) of the lines with `text`; `end` follows.
void Replace(CommaLines& out, std::size_t at, std::size_t& end, std::string_view text) {
    const std::size_t tail = out.Size() - end;
    const std::size_t size = out.Size() - (end - at) + text.size();
    out.Room(text.size());
    char* const data = out.Data();
    std::memmove(data + at + text.size(), data + end, tail);
    std::memcpy(data + at, text.data(), text.size());
    out.Use(data + size);
    end = at + text.size();
}

// A copy of a cursor that the compiler may keep in registers while the bytes read are
// stored (a byte stored through a char pointer could be the cursor itself), handed back
// to the cursor when it goes.
class ScopedCursor {
public:
    explicit ScopedCursor(LineCursor& lines) : lines_(lines), copy_(lines) {}
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;
    ~ScopedCursor() { lines_ = copy_; }
    LineCursor* operator->() const { return &copy_; }

private:
    LineCursor& lines_;
    mutable LineCursor copy_;
};

// Writes a line at the end of CommaLines through a pointer of its own: the lines' fields
// are only read again when their room runs out, not after every byte written (a byte
// written through a char pointer could be any of them).
class LineWriter {
public:
    LineWriter(CommaLines& out, std::size_t room) : out_(out) { Take(room); }
    char* Room(std::size_t bytes) {
        if (static_cast<std::size_t>(limit_ - at_) < bytes) [[unlikely]] {
            out_.Use(at_);
            Take(bytes);
        }
        return at_;
    }
    void Use(char* end) { at_ = end; }
    // Fixed text between values: mostly a single ",".
    void Put(std::string_view bytes) {
        char* const to = Room(bytes.size());
        if (bytes.size() == 1) {
            *to = bytes[0];
        } else {
            std::memcpy(to, bytes.data(), bytes.size());
        }
        at_ = to + bytes.size();
    }
    void PutValue(std::string_view value) {
        at_ = WriteCommaValue(Room(2 * value.size() + 2), value);
    }
    // Where the next byte goes, as an offset into the lines.
    std::size_t Offset() const { return static_cast<std::size_t>(at_ - base_); }
    // The lines with what was written; the writer goes on from their end after Resume.
    CommaLines& Lines() {
        out_.Use(at_);
        return out_;
    }
    void Resume() { Take(0); }

private:
    void Take(std::size_t bytes) {
        at_ = out_.Room(bytes);
        base_ = out_.Data();
        limit_ = out_.RoomEnd();
    }

    CommaLines& out_;
    char* base_ = nullptr;
    char* at_ = nullptr;
    char* limit_ = nullptr;
};

}  // namespace

bool RecordConverter::WritesLine(LineCursor& lines, CommaLines& out) {
    const CommaLayout& layout = plan_.layout;
    const auto tinTypeIndex = static_cast<std::size_t>(plan_.tinTypeIndex);
    const PlannedField* const fields = plan_.fields.data();
    const std::size_t fieldCount = plan_.fields.size();
    const std::size_t slots = layout.DynamicCount();
    const bool readsPlainAmounts = readsPlainAmounts_;
    LineCursor cursor = lines;
    // Where the TIN-type column lies in `out` once written, and what a TIN wrote back
    // before it.
    std::size_t tinTypeAt = std::string::npos;
    std::size_t tinTypeEnd = 0;
    std::string_view writtenBack;
    std::size_t next = 0;  // the next planned field
    // Room for the line's fixed text and short values at once, as when a whole output
    // record is appended: the buffer grows by the same steps.
    LineWriter writer(out, layout.FixedBytes() + 34 * slots + 2);
    const CommaLayout::Slot* const slotAt = layout.Slots();
    const char* const fixedText = layout.FixedText();
    for (std::size_t slot = 0; slot < slots; ++slot) {
        writer.Put({fixedText + slotAt[slot].fixedAt, slotAt[slot].fixedSize});
        const std::size_t index = slotAt[slot].field;
        if (next == fieldCount || fields[next].index != index) {
            // The TIN-type column of a form whose field of that code is not selected.
            tinTypeAt = writer.Offset();
            writer.PutValue(writtenBack.empty() ? plan_.defaults[index] : writtenBack);
            tinTypeEnd = writer.Offset();
            continue;
        }
        const PlannedField& field = fields[next++];
        std::string_view line;
        if (!cursor.Next(line)) line = {};
        const std::string_view value = TrimBlanksView(line);
        if (value.size() >= kLongValueBytes) [[unlikely]] return false;
        // An amount in a common form goes into the line as it is read: it needs no quotes.
        if (field.amountCode != 0 && readsPlainAmounts && value.size() < kPlainAmountBytes) {
            if (char* end = WritePlainAmountOf(field.amountCode, value, writer.Room(value.size() + 1))) {
                writer.Use(end);
                continue;
            }
        }
        std::string_view text = value;
        if (!field.keepsValue) {
            const ConversionOutcome outcome = field.rule(value, context_, scratch_);
            if (!outcome.accepted) return false;
            text = scratch_;
            if (!outcome.tinType.empty() && plan_.tinTypeIndex >= 0) {
                writtenBack = outcome.tinType;
                if (tinTypeAt != std::string::npos) {
                    Replace(writer.Lines(), tinTypeAt, tinTypeEnd, writtenBack);
                    writer.Resume();
                }
            }
        }
        if (index == tinTypeIndex) tinTypeAt = writer.Offset();
        writer.PutValue(text);
        if (index == tinTypeIndex) tinTypeEnd = writer.Offset();
    }
    writer.Put({fixedText + slotAt[slots].fixedAt, slotAt[slots].fixedSize});
    writer.Put("\r\n");
    writer.Lines();
    lines = cursor;
    return true;
}

bool RecordConverter::Accepts(LineCursor& lines) {
    LineCursor cursor = lines;  // a copy of its own stays in registers
    for (const PlannedField& field : plan_.fields) {
        std::string_view line;
        if (!cursor.Next(line)) line = {};
        if (!field.mayReject) continue;
        const std::string_view value = TrimBlanksView(line);
        if (field.amountCode != 0 && readsPlainAmounts_ && value.size() < kPlainAmountBytes) {
            char text[kPlainAmountBytes];
            if (WritePlainAmountOf(field.amountCode, value, text) != nullptr) continue;
        }
        const bool accepted = field.rule(value, context_, scratch_).accepted;
        if (scratch_.capacity() >= kLongValueBytes) [[unlikely]] std::string().swap(scratch_);
        if (!accepted) return false;
    }
    lines = cursor;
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
void RecordConverter::BeginRecord(RecordState& state) {
    if (hadLongValue_) ForgetLongValues();
    if (plan_.tinTypeIndex >= 0) {
        TinTypeColumn().assign(plan_.defaults[static_cast<std::size_t>(plan_.tinTypeIndex)]);
    }
    state.plainAmount = plainAmounts_.data();
    state.droppedSign = signsDropped_.data();
    state.readAmount = readAmounts_.data();
}

// Converts one value by its field's rule into the output record, and tells the observer
// what it watches; false when rejected.
bool RecordConverter::ConvertValue(RecordState& state, const PlannedField& field, std::size_t q,
                                   std::string_view line, std::string_view value) {
    const ConversionOutcome outcome = field.rule(value, context_, output_[field.index]);
    if (value.size() >= kLongValueBytes) [[unlikely]] {
        hadLongValue_ = true;
        if (outcome.storedIsValue) longValues_.emplace_back(field.index, value);
    }
    if (observer_ && (!outcome.accepted || field.watched)) {
        // Only an accepted amount is known.
        if (field.plainAmountsAtEnd && outcome.amountKnown) {
            *state.plainAmount++ = {field.index, outcome.amount};
            if (!outcome.readPlainly) {
                *state.readAmount++ = {q + 1, field.index, line, value, output_[field.index]};
            }
        } else {
            Tell(state.record, q + 1, field, line, value, outcome);
        }
    }
    if (!outcome.accepted) {
        if (state.accepted)
            rejected_ = RejectedValue{state.record, q + 1, field.index, outcome.errorPhrase, line};
        state.accepted = false;
        ++rejectedValues_;
        return false;
    }
    // Only a TIN's rule yields a TIN type.
    if (!outcome.tinType.empty() && plan_.tinTypeIndex >= 0) {
        if (observer_ && !state.wroteTinType) NoteTinTypeBefore();
        state.wroteTinType = true;
        TinTypeColumn().assign(outcome.tinType);
    }
    return true;
}

bool RecordConverter::ConvertFully(std::size_t record, LineCursor& lines) {
    RecordState state{record};
    BeginRecord(state);
    const ScopedCursor cursor(lines);
    for (std::size_t q = 0; q < plan_.fields.size(); ++q) {
        std::string_view line;
        if (!cursor->Next(line)) line = {};
        const PlannedField& field = plan_.fields[q];
        if (!ConvertValue(state, field, q, line, TrimBlanksView(line)) && !observer_) return false;
    }
    if (observer_) EndRecord(state);
    return state.accepted;
}

// A watched record whose output goes nowhere: a value that every rule accepts and that the
// observer does not watch changes nothing it is told, and a plain amount is read where it
// lies.
bool RecordConverter::ConvertTold(std::size_t record, LineCursor& lines) {
    RecordState state{record};
    BeginRecord(state);
    const bool readsPlainAmounts = readsPlainAmounts_;
    LineCursor cursor = lines;  // a copy of its own stays in registers
    const PlannedField* const fields = plan_.fields.data();
    const std::size_t fieldCount = plan_.fields.size();
    for (std::size_t q = 0; q < fieldCount; ++q) {
        const PlannedField& field = fields[q];
        std::string_view line;
        if (!cursor.Next(line)) line = {};
        if (!field.mayReject && !field.watched) continue;
        const std::string_view value = TrimBlanksView(line);
        if (field.plainAmountsAtEnd && readsPlainAmounts) {
            std::int64_t amount = 0;
            bool signDropped = false;
            if (ReadPlainAmountOf(field.amountCode, value, amount, signDropped)) {
                *state.plainAmount++ = {field.index, amount};
                if (signDropped) *state.droppedSign++ = {q + 1, line};
                continue;
            }
        }
        ConvertValue(state, field, q, line, value);
    }
    lines = cursor;
    EndRecord(state);
    return state.accepted;
}

void RecordConverter::Tell(std::size_t record, std::size_t position, const PlannedField& field,
                           std::string_view line, std::string_view value,
                           const ConversionOutcome& outcome) {
    std::string_view stored;
    if (outcome.accepted) stored = outcome.storedIsValue ? value : output_[field.index];
    // Every member given: nothing is cleared first.
    const ValueEvent event{.record = record,
                           .position = position,
                           .index = field.index,
                           .code = field.code,
                           .line = line,
                           .value = value,
                           .accepted = outcome.accepted,
                           .stored = stored,
                           .errorPhrase = outcome.errorPhrase,
                           .tinType = outcome.tinType,
                           .amount = outcome.amountKnown ? &outcome.amount : nullptr};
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

void RecordConverter::EndRecord(const RecordState& state) {
    RecordEnd end;
    end.record = state.record;
    end.accepted = state.accepted;
    end.plainAmounts = {plainAmounts_.data(), state.plainAmount};
    end.signsDropped = {signsDropped_.data(), state.droppedSign};
    end.readAmounts = {readAmounts_.data(), state.readAmount};
    if (plan_.tinTypeIndex >= 0) {
        if (!state.wroteTinType) NoteTinTypeBefore();
        end.tinTypeBefore = tinTypeBefore_;
        end.tinTypeAfter = TinTypeColumn();
    }
    observer_->EndRecord(end);
}

}  // namespace ql
