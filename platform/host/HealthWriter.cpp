// The batched writer of the question-health file and the host services on top of it.
#include "platform/host/HealthWriter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/host/HostState.h"

namespace host::detail {

// Moves question outcomes from the host's thread to the health file through a queue that a second
// thread empties in batches. add appends under the lock; run swaps the queue out, writes it
// without the lock and then counts the rows as handled. flush waits for that count, and recent
// flushes before it reads, so its answer can include rows just queued. A failure is kept as text
// until a service call takes it and shows it on the console.
HealthWriter::HealthWriter(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] { run(); });
}

HealthWriter::~HealthWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the thread cannot miss it between testing its wait condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void HealthWriter::add(health::OutcomeRow row) {
    bool full;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(row));
        ++queued_;
        full = queue_.size() >= BATCH_ROWS;
    }
    if (full) wake_.notify_one();
}

void HealthWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Both counters only grow, so the wait ends once the rows queued by now are handled, whatever
    // is added later.
    const uint64_t target = queued_;
    flushWanted_ = true;
    wake_.notify_one();
    written_.wait(lock, [&] { return handled_ >= target; });
}

std::vector<int16_t> HealthWriter::recent(int room, int limit) {
    flush();
    std::vector<int16_t> numbers;
    std::string cause;
    health::HealthFile* reader = health::openHealthFile(path_, cause);
    if (reader == nullptr || !health::recentNumbers(reader, room, limit, numbers, cause)) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = cause;
    }
    health::closeHealthFile(reader);
    return numbers;
}

std::string HealthWriter::takeFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(failure_, std::string());
}

void HealthWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The timeout brings out a batch that never fills. It may also wake to an empty queue,
        // which writeBatch returns from at once.
        wake_.wait_for(lock, std::chrono::milliseconds(BATCH_MILLISECONDS),
                       [&] { return stop_ || flushWanted_ || queue_.size() >= BATCH_ROWS; });
        flushWanted_ = false;
        std::vector<health::OutcomeRow> batch;
        batch.swap(queue_);
        // Read under the same lock as the swap. A stop that arrives during the write is seen in
        // the next round, which takes the rows queued meanwhile before the thread ends.
        const bool stopping = stop_;
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        // Counted only after the write, since flush takes this number as proof that the rows were
        // written or failed.
        handled_ += batch.size();
        written_.notify_all();
        if (stopping && queue_.empty()) break;
    }
    health::closeHealthFile(file_);
    file_ = nullptr;
}

// Runs on the writer's thread, without the lock.
void HealthWriter::writeBatch(std::vector<health::OutcomeRow>& batch) {
    if (batch.empty()) return;
    std::string cause;
    // Opened with the first batch and kept open; while opening fails, each later batch tries
    // again.
    if (file_ == nullptr) file_ = health::openHealthFile(path_, cause);
    if (file_ != nullptr && health::appendOutcomes(file_, batch, cause)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = cause + " (" + std::to_string(batch.size()) + " outcomes not recorded)";
}

HealthWriter& healthWriter() {
    HostState& s = state();
    if (!s.health) s.health = std::make_shared<HealthWriter>(health::HEALTH_FILE_NAME);
    return *s.health;
}

void closeQuestionHealth() {
    HostState& s = state();
    if (!s.health) return;
    s.health.reset();
}

namespace {

// A failure of the writer goes to the operator's console once; the board plays on.
void tellFailure(HealthWriter& writer) {
    const std::string failure = writer.takeFailure();
    if (!failure.empty() && state().transport != nullptr) state().transport->console(failure);
}

}  // namespace
}  // namespace host::detail

void reportQuestionOutcome(const QuestionOutcome* outcome) {
    if (outcome == nullptr) return;
    host::detail::HealthWriter& writer = host::detail::healthWriter();
    health::OutcomeRow row;
    row.room = outcome->room;
    row.number = outcome->number;
    row.putTime = outcome->putTime;
    row.endTime = currentTime();
    row.hintsShown = outcome->hintsShown;
    row.players = outcome->players;
    row.ending = outcome->ending;
    row.points = outcome->ending == QUESTION_SOLVED ? outcome->points : 0;
    // The copy stops at the field's end, so a solver name without a terminator is not read past
    // its 30 bytes.
    if (outcome->ending == QUESTION_SOLVED)
        row.solver.assign(outcome->solver, strnlen(outcome->solver, sizeof outcome->solver));
    writer.add(std::move(row));
    // The row was only just queued, so a failure told here usually belongs to an earlier batch.
    host::detail::tellFailure(writer);
}

int16_t recentQuestionNumbers(int16_t room, int16_t* numbers, int16_t limit) {
    if (numbers == nullptr || limit <= 0) return 0;
    host::detail::HealthWriter& writer = host::detail::healthWriter();
    const std::vector<int16_t> recent = writer.recent(room, limit);
    host::detail::tellFailure(writer);
    const std::size_t count = std::min(recent.size(), static_cast<std::size_t>(limit));
    std::copy_n(recent.begin(), count, numbers);
    return static_cast<int16_t>(count);
}
