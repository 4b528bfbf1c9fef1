#pragma once
// The records of a data segment converted chunk by chunk, the chunks' lines handed on in
// extract order: on the calling thread, or on a fixed pool of threads with the same lines,
// the same first rejected value and the same progress.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/RecordConverter.h"
#include "extract/RecordObserver.h"
#include "values/FieldTypes.h"

namespace ql {

// How many chunks are in hand at once on a pool of threads: one per thread and two more.
inline std::size_t ChunkSlots(unsigned threads) {
    return threads + 2;
}

struct ChunkedConversion {
    const ConversionPlan* plan = nullptr;
    const ValueContext* context = nullptr;
    std::string_view data;  // the data lines
    // Where the line count marked the end of every chunkRecords records, as offsets into
    // `data` (CountLines with marks); the chunks of a pool are cut there. Without them (or
    // beyond them) they are cut by skipping their lines.
    const std::vector<std::size_t>* cuts = nullptr;
    std::size_t records = 0;
    std::size_t chunkRecords = 4096;
    unsigned threads = 1;    // 1: every chunk on the calling thread
    bool buildLines = true;  // false: the records are only counted
    // True when the records' output goes nowhere (they are only counted): without
    // observers they are only checked, but the last (RecordConverter::WantOutputFrom).
    bool outputUnused = false;

    // Called in extract order on the calling thread: a chunk's comma-text lines (each
    // ended by CR LF) and how many there are.
    std::function<void(std::string_view lines, std::size_t count)> consume;
    // On the calling thread each record to write is handed over here instead of being
    // consumed as a chunk's lines, as soon as it is converted (buildLines aside): no
    // chunk's lines are held besides.
    std::function<void(const RecordConverter& converter)> write;
    // Called before each chunk is consumed with the records done so far; false stops.
    std::function<bool(std::size_t done)> progress;

    // Without observers the conversion stops at the first rejected value. With them every
    // record is converted, a record with a rejected value is left out of the lines, and a
    // chunk's values and records go to the observer of its slot: one on the calling
    // thread, ChunkSlots(threads) on a pool. afterChunk is called with the slot once the
    // chunk is consumed, in extract order.
    std::vector<IRecordObserver*> observers;
    std::function<void(std::size_t slot)> afterChunk;
};

struct ChunkedOutcome {
    bool stopped = false;                   // progress asked to stop
    std::optional<RejectedValue> rejected;  // without observers: the first rejected value
    std::vector<std::string> lastRecord;    // the record being converted when it ended
    std::size_t rejectedValues = 0;         // with observers: every rejected value counted
};

ChunkedOutcome ConvertInChunks(const ChunkedConversion& work);

}  // namespace ql
