/*
 * Converts a data segment's records, one line per selected field, into comma-text lines on a pool
 * of threads while keeping extract order. ConvertInParallel's calling thread cuts chunks of whole
 * records into a ring of slots. Pool threads convert each chunk record by record with ConvertChunk
 * or ConvertChunkWatched, and the calling thread awaits the chunks in number order and consumes
 * them. The counters cut and taken, and each slot's ready flag, are shared under one mutex.
 */
#include "extract/ParallelConversion.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "extract/CommaText.h"
#include "extract/ExtractLines.h"
#include "values/StringHelpers.h"

namespace ql {
namespace {

// The next line of `rest`, which then starts after its line end; empty past the end.
std::string_view NextLine(std::string_view& rest) {
    // The cursor only finds where the first line ends; rest is advanced by its Offset, past the
    // line end.
    LineCursor cursor(rest);
    std::string_view line;
    if (!cursor.Next(line)) return {};
    rest.remove_prefix(cursor.Offset());
    return line;
}

// The first `lines` lines of `rest`, which then starts after them.
std::string_view TakeLines(std::string_view& rest, std::size_t lines) {
    LineCursor cursor(rest);
    std::string_view line;
    for (std::size_t i = 0; i < lines && cursor.Next(line); ++i) {
    }
    const std::string_view taken = rest.substr(0, cursor.Offset());
    rest.remove_prefix(cursor.Offset());
    return taken;
}

// One slot's work: text cut by the calling thread, then results written by one pool thread; ready,
// read and set under the mutex, tells the calling thread the results may be used.
struct Chunk {
    std::string_view text;
    std::size_t first = 0;  // its first record, counted from 0
    std::size_t count = 0;
    std::string lines;
    std::size_t converted = 0;
    std::optional<RejectedValue> rejected;
    std::size_t rejectedValues = 0;
    std::vector<std::string> lastRecord;
    bool ready = false;
};

void AppendLine(std::string& out, const std::vector<std::string>& record) {
    const std::size_t start = out.size();
    // Sized for the worst case plus CR LF, written in place, then shrunk to what WriteCommaText
    // actually wrote.
    out.resize(start + CommaTextBound(record) + 2);
    char* end = WriteCommaText(out.data() + start, record);
    *end++ = '\r';
    *end++ = '\n';
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void ConvertChunk(const ParallelConversion& work, Chunk& chunk, std::vector<std::string>& record) {
    // The record restarts from the form's defaults for each chunk, so no entry carries over
    // between chunks.
    record.assign(work.plan->defaults.begin(), work.plan->defaults.end());
    chunk.lines.clear();
    chunk.converted = 0;
    chunk.rejected.reset();
    std::string_view rest = chunk.text;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        const std::int32_t tin = work.plan->tinTypeIndex;
        // The TIN type entry is reset before each record, since a TIN value of the previous record
        // may have overwritten it.
        if (tin >= 0) record[static_cast<std::size_t>(tin)].assign(work.plan->defaults[static_cast<std::size_t>(tin)]);
        RejectedValue rejected;
        if (!ConvertOneRecord(*work.plan, *work.context, chunk.first + i + 1, rest, record,
                              &rejected)) {
            // Conversion stops at the first rejected value; the lines of the records before it
            // stay in chunk.lines and are still consumed.
            chunk.rejected = rejected;
            chunk.lastRecord = record;
            return;
        }
        if (work.buildLines) AppendLine(chunk.lines, record);
        ++chunk.converted;
    }
    chunk.lastRecord = record;
}

// Every record of the chunk, each value told to the slot's observer.
void ConvertChunkWatched(const ParallelConversion& work, Chunk& chunk, std::size_t slot,
                         std::vector<std::string>& record, std::string& tinTypeBefore) {
    record.assign(work.plan->defaults.begin(), work.plan->defaults.end());
    chunk.lines.clear();
    chunk.converted = 0;
    chunk.rejected.reset();
    chunk.rejectedValues = 0;
    IRecordObserver* observer = work.observers.empty() ? nullptr : work.observers[slot];
    const std::int32_t tin = work.plan->tinTypeIndex;
    std::string_view rest = chunk.text;
    for (std::size_t i = 0; i < chunk.count; ++i) {
        if (tin >= 0) {
            record[static_cast<std::size_t>(tin)].assign(
                work.plan->defaults[static_cast<std::size_t>(tin)]);
        }
        // A record with a rejected value still has all its lines read, but it is left out of the
        // lines and the count.
        if (ConvertWatchedRecord(*work.plan, *work.context, chunk.first + i + 1, rest, record,
                                 observer, *work.watched, tinTypeBefore, chunk.rejectedValues)) {
            if (work.buildLines) AppendLine(chunk.lines, record);
            ++chunk.converted;
        }
    }
    chunk.lastRecord = record;
}

}  // namespace

bool ConvertWatchedRecord(const RecordPlan& plan, const ValueContext& context,
                          std::size_t record, std::string_view& rest,
                          std::vector<std::string>& output, IRecordObserver* observer,
                          const std::vector<char>& watched, std::string& tinTypeBefore,
                          std::size_t& rejected) {
    const std::int32_t tin = plan.tinTypeIndex;
    bool accepted = true;
    bool wroteTinType = false;
    for (std::size_t q = 0; q < plan.fields.size(); ++q) {
        // Each position is read even after a rejection, so rest always ends past the record and
        // the next record starts in step.
        const std::string_view line = NextLine(rest);
        const std::size_t field = plan.fields[q];
        const char code = plan.codes[q];
        const std::string_view value = TrimBlanksView(line);
        const ConversionOutcome outcome = ConvertValue(code, value, context, output[field]);
        if (observer && (!outcome.accepted || watched[q])) {
            observer->Value(MakeValueEvent(record, q, field, code, line, value, outcome.accepted,
                                           output[field], outcome.errorPhrase, outcome.tinType));
        }
        if (!outcome.accepted) {
            ++rejected;
            accepted = false;
            continue;
        }
        // An accepted TIN value that yields a type writes it into the TIN type entry when the plan
        // has one; tinTypeBefore keeps the entry's content from before the first such write.
        if (IsTinCode(code) && !outcome.tinType.empty() && tin != -1) {
            if (!wroteTinType) tinTypeBefore.assign(output[static_cast<std::size_t>(tin)]);
            wroteTinType = true;
            output[static_cast<std::size_t>(tin)].assign(outcome.tinType);
        }
    }
    if (observer) {
        RecordEnd end;
        end.record = record;
        end.accepted = accepted;
        end.output = &output;
        if (tin != -1) {
            if (!wroteTinType) tinTypeBefore.assign(output[static_cast<std::size_t>(tin)]);
            end.tinTypeBefore = tinTypeBefore;
            end.tinTypeAfter = output[static_cast<std::size_t>(tin)];
        }
        observer->EndRecord(end);
    }
    return accepted;
}

bool ConvertOneRecord(const RecordPlan& plan, const ValueContext& context, std::size_t record,
                      std::string_view& rest, std::vector<std::string>& output,
                      RejectedValue* rejected) {
    // Returns at the first rejected value without reading the record's remaining lines, so rest is
    // left mid-record; the callers convert nothing more after that.
    for (std::size_t q = 0; q < plan.fields.size(); ++q) {
        const std::string_view line = NextLine(rest);
        const char code = plan.codes[q];
        const ConversionOutcome outcome =
            ConvertValue(code, TrimBlanksView(line), context, output[plan.fields[q]]);
        if (!outcome.accepted) {
            *rejected = RejectedValue{record, q, outcome.errorPhrase, line};
            return false;
        }
        if (IsTinCode(code) && !outcome.tinType.empty() && plan.tinTypeIndex != -1) {
            output[static_cast<std::size_t>(plan.tinTypeIndex)].assign(outcome.tinType);
        }
    }
    return true;
}

// The calling thread cuts the data into chunks a few ahead of the pool and consumes
// them in order; the pool's threads convert whichever chunk is next. A chunk's slot is
// used again only once it has been consumed, so memory stays bounded.
ParallelOutcome ConvertInParallel(const ParallelConversion& work) {
    const std::size_t r = work.plan->fields.size();
    // Rounds up: e.g. 10000 records in chunks of 4096 make 3 chunks, the last holding 1808.
    const std::size_t chunks = (work.records + work.chunkRecords - 1) / work.chunkRecords;
    const std::size_t window = ChunkSlots(work.threads);
    std::vector<Chunk> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t cut = 0;    // chunks cut and ready to convert
    std::size_t taken = 0;  // chunks taken by a thread
    bool stop = false;

    const auto convert = [&] {
        std::vector<std::string> record;
        std::string tinTypeBefore;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Waits until a cut chunk is waiting or stop is set; stop wins over waiting chunks.
            changed.wait(lock, [&] { return stop || taken < cut; });
            if (stop) return;
            // Incrementing taken under the lock gives each chunk to one thread; modulo window
            // gives its slot.
            const std::size_t slot = taken++ % window;
            Chunk& chunk = slots[slot];
            // Conversion runs unlocked; the slot is not cut again until the calling thread has
            // consumed it.
            lock.unlock();
            if (work.collectAll) {
                ConvertChunkWatched(work, chunk, slot, record, tinTypeBefore);
            } else {
                ConvertChunk(work, chunk, record);
            }
            lock.lock();
            chunk.ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < work.threads; ++i) pool.emplace_back(convert);

    ParallelOutcome outcome;
    std::string_view rest = work.data;
    for (std::size_t next = 0; next < chunks && !outcome.stopped && !outcome.rejected; ++next) {
        // Cutting keeps cut below next + window, so a slot is refilled only after its chunk was
        // consumed; e.g. with 2 threads (window 4) and next 0, chunks 0 to 3 are cut.
        while (cut < chunks && cut < next + window) {
            Chunk& chunk = slots[cut % window];
            chunk.first = cut * work.chunkRecords;
            chunk.count = std::min(work.chunkRecords, work.records - chunk.first);
            chunk.text = TakeLines(rest, chunk.count * r);
            // The chunk's fields are written before ++cut publishes it under the mutex, which
            // orders them for the converting thread.
            const std::lock_guard<std::mutex> lock(mutex);
            ++cut;
            changed.notify_all();
        }
        Chunk& chunk = slots[next % window];
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Chunks are awaited in number order, so the output keeps extract order whatever order
            // the threads finish in.
            changed.wait(lock, [&] { return chunk.ready; });
            chunk.ready = false;
        }
        // progress gets the records of all earlier chunks; stopping here leaves this chunk
        // unconsumed.
        if (!work.progress(chunk.first)) {
            outcome.stopped = true;
            break;
        }
        work.consume(chunk.lines, chunk.converted);
        outcome.rejectedValues += chunk.rejectedValues;
        if (work.afterChunk) work.afterChunk(next % window);
        if (chunk.rejected) {
            outcome.rejected = chunk.rejected;
        }
        // A rejection ends the loop after consuming the lines before it; lastRecord comes from the
        // rejecting chunk, or else from the last one.
        if (next + 1 == chunks || chunk.rejected) outcome.lastRecord = std::move(chunk.lastRecord);
    }
    {
        // Setting stop wakes every idle thread to return; chunks already taken finish before join
        // returns, and their results are dropped.
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& thread : pool) thread.join();
    return outcome;
}

}  // namespace ql
