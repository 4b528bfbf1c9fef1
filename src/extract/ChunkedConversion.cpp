#include "extract/ChunkedConversion.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "extract/ExtractLines.h"

namespace ql {
namespace {

// The first `lines` lines of `rest`, which then starts after them.
std::string_view TakeLines(std::string_view& rest, std::size_t lines) {
    const std::size_t end = SkipLines(rest, lines);
    const std::string_view taken = rest.substr(0, end);
    rest.remove_prefix(end);
    return taken;
}

// The room a chunk's lines keep for the next chunk: more only after an outsized record.
constexpr std::size_t kChunkRoom = std::size_t{32} << 20;

struct Chunk {
    std::string_view text;
    std::size_t first = 0;  // its first record, counted from 0
    std::size_t count = 0;
    CommaLines lines;
    std::size_t converted = 0;
    std::optional<RejectedValue> rejected;
    std::size_t rejectedValues = 0;
    std::vector<std::string> lastRecord;
    bool ready = false;
};

// Cuts the next chunk of records off `rest`: where the line count marked its end, else by
// skipping its lines.
void CutChunk(const ChunkedConversion& work, std::size_t index, std::string_view& rest,
              Chunk& chunk) {
    chunk.first = index * work.chunkRecords;
    chunk.count = std::min(work.chunkRecords, work.records - chunk.first);
    const bool last = chunk.first + chunk.count == work.records;
    if (work.cuts != nullptr && (index < work.cuts->size() || last)) {
        const std::size_t start = static_cast<std::size_t>(rest.data() - work.data.data());
        const std::size_t end = last ? work.data.size() : (*work.cuts)[index];
        chunk.text = rest.substr(0, end - start);
        rest.remove_prefix(chunk.text.size());
        return;
    }
    chunk.text = TakeLines(rest, chunk.count * work.plan->fields.size());
}

IRecordObserver* ObserverOf(const ChunkedConversion& work, std::size_t slot) {
    return work.observers.empty() ? nullptr : work.observers[slot];
}

// Converts a chunk's records, read from `lines`; their lines go into the chunk, or to
// `write` when given.
void ConvertChunk(const ChunkedConversion& work, Chunk& chunk, RecordConverter& converter,
                  IRecordObserver* observer, LineCursor& lines,
                  const std::function<void(const RecordConverter&)>& write = {}) {
    converter.WatchWith(observer);
    // Without an observer a pool's lines are written as the values are converted.
    const bool direct =
        observer == nullptr && !write && work.buildLines && work.plan->layout.Usable();
    converter.WantOutputFrom(work.outputUnused || direct ? work.records : 0);
    converter.Reset();
    chunk.lines.Clear(kChunkRoom);
    chunk.converted = 0;
    chunk.rejected.reset();
    const std::size_t rejectedBefore = converter.RejectedValues();
    for (std::size_t i = 0; i < chunk.count; ++i) {
        if (converter.Convert(chunk.first + i + 1, lines, direct ? &chunk.lines : nullptr)) {
            if (write) {
                write(converter);
            } else if (work.buildLines && !direct) {
                converter.AppendLine(chunk.lines);
            }
            ++chunk.converted;
        } else if (observer == nullptr) {
            chunk.rejected = converter.Rejected();
            break;
        }
    }
    chunk.rejectedValues = converter.RejectedValues() - rejectedBefore;
}

// Hands a converted chunk on; false when the conversion ends with it.
bool ConsumeChunk(const ChunkedConversion& work, Chunk& chunk, std::size_t index, std::size_t slot,
                  std::size_t chunks, ChunkedOutcome& outcome) {
    if (!work.write) work.consume(chunk.lines.View(), chunk.converted);
    outcome.rejectedValues += chunk.rejectedValues;
    if (work.afterChunk) work.afterChunk(slot);
    outcome.rejected = chunk.rejected;
    return !chunk.rejected && index + 1 < chunks;
}

std::size_t ChunkCount(const ChunkedConversion& work) {
    return (work.records + work.chunkRecords - 1) / work.chunkRecords;
}

// Every chunk on the calling thread, one after the other, read by one walk through the
// lines: nothing needs cutting.
ChunkedOutcome ConvertInline(const ChunkedConversion& work) {
    const std::size_t chunks = ChunkCount(work);
    ChunkedOutcome outcome;
    RecordConverter converter(*work.plan, *work.context);
    Chunk chunk;
    LineCursor lines(work.data);
    for (std::size_t next = 0; next < chunks; ++next) {
        chunk.first = next * work.chunkRecords;
        chunk.count = std::min(work.chunkRecords, work.records - chunk.first);
        if (!work.progress(chunk.first)) {
            outcome.stopped = true;
            break;
        }
        ConvertChunk(work, chunk, converter, ObserverOf(work, 0), lines, work.write);
        if (!ConsumeChunk(work, chunk, next, 0, chunks, outcome)) {
            outcome.lastRecord = converter.TakeOutput();
            break;
        }
    }
    return outcome;
}

// The calling thread cuts the data into chunks a few ahead of the pool and consumes
// them in order; the pool's threads convert whichever chunk is next. A chunk's slot is
// used again only once it has been consumed, so memory stays bounded.
ChunkedOutcome ConvertOnPool(const ChunkedConversion& work) {
    const std::size_t chunks = ChunkCount(work);
    const std::size_t window = ChunkSlots(work.threads);
    std::vector<Chunk> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t cut = 0;    // chunks cut and ready to convert
    std::size_t taken = 0;  // chunks taken by a thread
    bool stop = false;

    const auto convert = [&] {
        RecordConverter converter(*work.plan, *work.context);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || taken < cut; });
            if (stop) return;
            const std::size_t slot = taken++ % window;
            Chunk& chunk = slots[slot];
            lock.unlock();
            LineCursor lines(chunk.text);
            ConvertChunk(work, chunk, converter, ObserverOf(work, slot), lines);
            chunk.lastRecord = converter.Output();
            lock.lock();
            chunk.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < work.threads; ++i) pool.emplace_back(convert);

    ChunkedOutcome outcome;
    std::string_view rest = work.data;
    for (std::size_t next = 0; next < chunks; ++next) {
        while (cut < chunks && cut < next + window) {
            CutChunk(work, cut, rest, slots[cut % window]);
            const std::lock_guard<std::mutex> lock(mutex);
            ++cut;
            changed.notify_all();
        }
        Chunk& chunk = slots[next % window];
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return chunk.ready; });
            chunk.ready = false;
        }
        if (!work.progress(chunk.first)) {
            outcome.stopped = true;
            break;
        }
        if (!ConsumeChunk(work, chunk, next, next % window, chunks, outcome)) {
            outcome.lastRecord = std::move(chunk.lastRecord);
            break;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& thread : pool) thread.join();
    return outcome;
}

}  // namespace

ChunkedOutcome ConvertInChunks(const ChunkedConversion& work) {
    return work.threads > 1 ? ConvertOnPool(work) : ConvertInline(work);
}

}  // namespace ql
