#pragma once
// What a verification run tells an observer while it converts the records: where the
// data begins, every value with its outcome (accepted values only of the codes it
// watches), and every record's end. The views are
// valid only during the call. A run without an observer pays one pointer test per
// value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class FieldListModel;
struct PlannedField;

struct ConversionStart {
    std::size_t beginDataLine = 0;  // the {BEGIN DATA} line's number, counted from 1
    std::size_t records = 0;        // recipient records in the data segment
    const std::vector<PlannedField>* plan = nullptr;  // the selected fields, in record order
    std::int32_t tinTypeIndex = -1;  // catalogue index of the TIN-type column, or -1
    const FieldListModel* fields = nullptr;  // captions and type codes of the form
};

struct ValueEvent {
    std::size_t record = 0;    // counted from 1
    std::size_t position = 0;  // within the record, counted from 1
    std::size_t index = 0;     // catalogue index of its field
    char code = '$';
    std::string_view line;     // the data line exactly as read
    std::string_view value;    // the line trimmed
    bool accepted = true;
    std::string_view stored;       // when accepted: the text stored
    std::string_view errorPhrase;  // when rejected: the code's phrase, ending in a blank
    std::string_view tinType;      // code 'N': the TIN type its shape gave, or empty
    // Codes 'c' and 'C', when the rule read it: what ParseCurrency reads from `stored`.
    const std::int64_t* amount = nullptr;
};

// An accepted amount of a watched field handed over at its record's end instead of as a
// value of its own (IRecordObserver::TakesPlainAmounts).
struct PlainAmount {
    std::size_t index = 0;    // catalogue index of its field
    std::int64_t amount = 0;  // in ten-thousandths
};

// A plain amount of code 'c' whose "-" the rule dropped: its stored text is the value
// without "$", "+", "-" and thousands separators, always shorter than the value.
struct DroppedSign {
    std::size_t position = 0;  // within the record, counted from 1
    std::string_view line;     // the data line exactly as read
};

// An accepted amount of a watched field that its rule read, though not in a common form
// ("1e3", "12.", or one whose "-" code 'c' dropped), handed over at its record's end with
// its texts (IRecordObserver::TakesPlainAmounts); its amount is among the plain amounts.
struct ReadAmount {
    std::size_t position = 0;  // within the record, counted from 1
    std::size_t index = 0;     // catalogue index of its field
    std::string_view line;     // the data line exactly as read
    std::string_view value;    // the line trimmed
    std::string_view stored;   // the text stored
};

struct RecordEnd {
    std::size_t record = 0;  // counted from 1
    bool accepted = true;    // false when any of its values was rejected
    // The TIN-type column before the first TIN-type write-back of the record and at
    // its end; both empty when the form has no such column.
    std::string_view tinTypeBefore;
    std::string_view tinTypeAfter;
    // The record's plain amounts, in record order, for an observer that takes them so,
    // those of them that lost a sign, and those that the rule read otherwise.
    std::span<const PlainAmount> plainAmounts;
    std::span<const DroppedSign> signsDropped;
    std::span<const ReadAmount> readAmounts;
};

class IRecordObserver {
public:
    virtual ~IRecordObserver() = default;
    // Whether accepted values of fields of this type code are of interest; asked once
    // per selected field before the conversion. Rejected values are always reported.
    virtual bool Watches(char /*code*/) const { return true; }
    // Whether an accepted amount of a watched field (codes 'c' and 'C') whose value its
    // rule read comes in the record's end (RecordEnd::plainAmounts; RecordEnd::signsDropped
    // when code 'c' dropped the "-" of an amount in a common form; RecordEnd::readAmounts,
    // with its texts, when not in a common form) instead of as a value: an observer that
    // only totals amounts and notes how they were written takes them at less cost.
    virtual bool TakesPlainAmounts() const { return false; }
    virtual void BeginConversion(const ConversionStart& start) = 0;
    virtual void Value(const ValueEvent& event) = 0;
    virtual void EndRecord(const RecordEnd& end) = 0;

    // For a conversion on several threads: an observer of one share of the records (it
    // gets the same BeginConversion, then the events of its share's records), whose
    // findings Absorb takes over, share by share in extract order, on the run's thread.
    // Without parts (nullptr, the default) a watched run stays on one thread.
    virtual std::unique_ptr<IRecordObserver> NewPart() const { return nullptr; }
    virtual void Absorb(IRecordObserver& /*part*/) {}
};

}  // namespace ql
