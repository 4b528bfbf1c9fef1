#pragma once
// The records of a data segment converted chunk by chunk on a fixed pool of threads, the
// chunks' lines handed on in extract order: the same lines, the same first rejected value
// and the same progress as converting them one after the other, on every core.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/RecordObserver.h"
#include "values/FieldTypes.h"

namespace ql {

// What converting a record needs, fetched once per run.
struct RecordPlan {
    std::vector<std::size_t> fields;         // catalogue indices of the selected fields
    std::vector<char> codes;                 // type code of each selected field
    std::vector<std::string_view> defaults;  // default of every field of the form
    std::int32_t tinTypeIndex = -1;
};

// The first value of a chunk that its rule rejected.
struct RejectedValue {
    std::size_t record = 0;    // counted from 1 within the data segment
    std::size_t position = 0;  // within the record, counted from 0
    std::string_view phrase;
    std::string_view line;
};

// Converts the next record of `lines` into `record` (which holds the previous record's
// entries or the defaults); false, with `rejected` filled, at the first rejected value.
bool ConvertOneRecord(const RecordPlan& plan, const ValueContext& context, std::size_t record,
                      std::string_view& rest, std::vector<std::string>& output,
                      RejectedValue* rejected);

// As ConvertOneRecord, but every value is converted whatever its neighbours' outcome, and
// the observer (when given) is told every rejected value, every accepted value at a
// position it watches and the record's end. `tinTypeBefore` is working room; `rejected`
// counts the rejected values. False when any value was rejected.
bool ConvertWatchedRecord(const RecordPlan& plan, const ValueContext& context,
                          std::size_t record, std::string_view& rest,
                          std::vector<std::string>& output, IRecordObserver* observer,
                          const std::vector<char>& watched, std::string& tinTypeBefore,
                          std::size_t& rejected);

// How many chunks are in hand at once: one per thread and two more.
inline std::size_t ChunkSlots(unsigned threads) {
    return threads + 2;
}

struct ParallelConversion {
    const RecordPlan* plan = nullptr;
    const ValueContext* context = nullptr;
    std::string_view data;  // the data lines
    std::size_t records = 0;
    std::size_t chunkRecords = 4096;
    unsigned threads = 2;
    bool buildLines = true;  // false: the records are only counted

    // Called in extract order on the calling thread: a chunk's comma-text lines (each
    // ended by CR LF) and how many there are.
    std::function<void(std::string_view lines, std::size_t count)> consume;
    // Called before each chunk is consumed with the records done so far; false stops.
    std::function<bool(std::size_t done)> progress;

    // Every record converted: a record with a rejected value is left out of the lines and
    // the conversion goes on. A chunk's values and records go to the observer of its slot
    // (ChunkSlots(threads) of them, or none), watching the positions `watched` marks;
    // afterChunk is called with the slot once the chunk is consumed, in extract order.
    bool collectAll = false;
    std::vector<IRecordObserver*> observers;
    const std::vector<char>* watched = nullptr;
    std::function<void(std::size_t slot)> afterChunk;
};

struct ParallelOutcome {
    bool stopped = false;                   // progress asked to stop
    std::optional<RejectedValue> rejected;  // the first rejected value in extract order
    std::vector<std::string> lastRecord;    // the record being converted when it ended
    std::size_t rejectedValues = 0;         // collectAll: every rejected value counted
};

ParallelOutcome ConvertInParallel(const ParallelConversion& work);

}  // namespace ql
