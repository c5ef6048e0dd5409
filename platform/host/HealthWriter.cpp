// The batched writer of the question-health file and the host services on top of it.
#include "platform/host/HealthWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/host/HostState.h"

namespace host::detail {
namespace {

// Passes outcome rows from the host's calls to one writer thread, which appends them to the file
// in batches. add queues a row, run wakes and lets tryQueued write what waits, and flush and
// recent block until the thread has answered. The mutex guards the queue, counters, tickets and
// reports, while file_ is used by the writer thread alone and so needs no lock. Rows are counted
// from 1 by queued_, and settled_ counts those written or dropped. Reports are collected under the
// lock and reach the console only when a host call takes them.
constexpr char FILE_TITLE[] = "question-health file: ";

std::string outcomesText(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " outcome" : " outcomes");
}

// Called without the writer's lock: settling may tell the board, which must not wait for it.
void settle(const std::vector<keyed::WriteTicket>& tickets) {
    for (const keyed::WriteTicket ticket : tickets) keyed::settleTicket(ticket);
}

}  // namespace

HealthWriter::HealthWriter(std::string path) : path_(std::move(path)) {
    // Started in the body, when the other members are already initialised, because run uses them
    // at once.
    thread_ = std::thread([this] { run(); });
}

HealthWriter::~HealthWriter() {
    close();
}

// stop_ is set under the mutex so that the thread cannot miss it between testing its condition and
// going to sleep. The joinable test lets the destructor call this again after an explicit close.
void HealthWriter::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void HealthWriter::add(health::OutcomeRow row, keyed::WriteTicket ticket) {
    bool due;
    std::vector<keyed::WriteTicket> settled;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(row));
        ++queued_;
        // While the file refuses rows, a ticket is settled at once instead of waiting for a write
        // that may not come soon. Otherwise it is stored with its row's number, which is queued_
        // after the increment.
        if (ticket != 0 && refusing_) settled.push_back(ticket);
        if (ticket != 0 && !refusing_) tickets_.emplace_back(queued_, ticket);
        dropPastBound(settled);
        due = !refusing_ && (queue_.size() >= BATCH_ROWS || !tickets_.empty());
    }
    settle(settled);
    if (due) wake_.notify_one();
}

void HealthWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Shortly after a refusal the caller returns without waiting, so a refusing file does not hold
    // up the board at every call.
    if (refusing_ &&
        SteadyClock::now() - lastRefusal_ < std::chrono::milliseconds(BATCH_MILLISECONDS))
        return;
    const uint64_t target = queued_;
    // Only a try that starts after this point may end the wait by being refused. If try 4 is under
    // way, tries_ is already 4 and nextTry is 5: a refusal of try 4 says nothing about rows queued
    // since it began.
    const uint64_t nextTry = tries_ + 1;
    flushWanted_ = true;
    wake_.notify_one();
    written_.wait(lock, [&] { return settled_ >= target || lastRefusedTry_ >= nextTry; });
}

std::vector<int16_t> HealthWriter::recent(int room, int limit) {
    // Flushing first lets the file take the waiting rows; those it refuses are still found in the
    // queue by answerRecent. There is one request slot, so one caller at a time may ask.
    flush();
    std::unique_lock<std::mutex> lock(mutex_);
    recent_ = {true, false, room, limit, {}};
    wake_.notify_one();
    written_.wait(lock, [&] { return recent_.answered; });
    recent_.answered = false;
    return std::move(recent_.numbers);
}

std::vector<std::string> HealthWriter::takeReports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(reports_, {});
}

void HealthWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // During a refusal neither a full batch nor a ticket wakes the thread, which leaves
        // retries to the timeout, a flush or the stop. A timeout also goes on to tryQueued, so a
        // small batch does not wait for more rows.
        wake_.wait_for(lock, std::chrono::milliseconds(BATCH_MILLISECONDS), [&] {
            return stop_ || flushWanted_ || recent_.wanted ||
                   (!refusing_ && (queue_.size() >= BATCH_ROWS || !tickets_.empty()));
        });
        if (recent_.wanted) {
            answerRecent(lock);
            // flushWanted_ and stop_ are still set here, so the next round serves them.
            continue;
        }
        flushWanted_ = false;
        // Read before tryQueued, which lets the lock go. A stop that arrives during the write
        // leads to one more round, so rows added meanwhile still get their try.
        const bool stopping = stop_;
        tryQueued(lock);
        if (stopping) break;
    }
    if (!queue_.empty())
        reports_.push_back(FILE_TITLE + outcomesText(queue_.size()) +
                           " not recorded: the file still refused them when the board stopped");
    std::vector<keyed::WriteTicket> settled;
    // Tickets still held are released even if their rows were not recorded, so nothing is left
    // waiting on a thread that is ending.
    takeTickets(queued_, settled);
    lock.unlock();
    settle(settled);
    health::closeHealthFile(file_);
    file_ = nullptr;
}

// Takes every queued row into one try; the lock is let go while the file is written.
void HealthWriter::tryQueued(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return;
    std::vector<health::OutcomeRow> rows(std::make_move_iterator(queue_.begin()),
                                         std::make_move_iterator(queue_.end()));
    queue_.clear();
    const uint64_t attempt = ++tries_;
    // Fixes which tickets belong to this try. If queued_ is 12 here and row 13 arrives during the
    // write, the ticket of row 13 stays for the next try.
    const uint64_t throughRow = queued_;
    lock.unlock();
    std::string cause;
    const bool written = writeRows(rows, cause);
    lock.lock();
    std::vector<keyed::WriteTicket> settled;
    // Taken whether the write succeeded or was refused, so a refusing file does not keep holding
    // back output.
    takeTickets(throughRow, settled);
    if (written)
        noteWritten(rows.size());
    else
        keepRefused(rows, attempt, cause, settled);
    written_.notify_all();
    lock.unlock();
    settle(settled);
    // run expects the lock to be held again on return.
    lock.lock();
}

// Runs on the writer's thread, without the lock.
bool HealthWriter::writeRows(const std::vector<health::OutcomeRow>& rows, std::string& cause) {
    // A failed open leaves file_ null, so the next try opens it again.
    if (file_ == nullptr) file_ = health::openHealthFile(path_, cause);
    return file_ != nullptr && health::appendOutcomes(file_, rows, cause);
}

void HealthWriter::noteWritten(std::size_t rows) {
    // Counted before the early return, because flush waits on settled_ in the ordinary case too.
    settled_ += rows;
    if (!refusing_) return;
    std::string report = std::string(FILE_TITLE) + "written again: " + outcomesText(rows) +
                         " that waited are recorded";
    if (droppedRows_ > 0) report += ", " + outcomesText(droppedRows_) + " were dropped";
    reports_.push_back(report);
    refusing_ = false;
    droppingTold_ = false;
    droppedRows_ = 0;
}

// The refused rows go back before those queued meanwhile, in the order they came.
void HealthWriter::keepRefused(std::vector<health::OutcomeRow>& rows, uint64_t attempt,
                               const std::string& cause, std::vector<keyed::WriteTicket>& settled) {
    queue_.insert(queue_.begin(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    lastRefusedTry_ = attempt;
    lastRefusal_ = SteadyClock::now();
    // Only the first refusal of a run is reported; noteWritten clears refusing_ and so allows the
    // next report.
    if (!refusing_)
        reports_.push_back(cause + " (" + outcomesText(queue_.size()) +
                           " wait and are written when the file takes them)");
    refusing_ = true;
    dropPastBound(settled);
}

// Keeps at most KEPT_ROWS waiting, the newest; the tickets of the rows dropped are settled.
void HealthWriter::dropPastBound(std::vector<keyed::WriteTicket>& settled) {
    if (queue_.size() <= KEPT_ROWS) return;
    const std::size_t excess = queue_.size() - KEPT_ROWS;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(excess));
    // Dropped rows count as settled, or a flush waiting for them would not reach its target.
    settled_ += excess;
    takeTickets(settled_, settled);
    droppedRows_ += excess;
    if (droppingTold_) return;
    droppingTold_ = true;
    reports_.push_back(FILE_TITLE + std::string("more than ") + outcomesText(KEPT_ROWS) +
                       " wait to be written; the oldest are dropped until the file takes them");
}

// The tickets of the rows up to number `throughRow` leave the queue of tickets for `settled`.
void HealthWriter::takeTickets(uint64_t throughRow, std::vector<keyed::WriteTicket>& settled) {
    while (!tickets_.empty() && tickets_.front().first <= throughRow) {
        settled.push_back(tickets_.front().second);
        tickets_.pop_front();
    }
}

// Runs on the writer's thread: the rows waiting are newer than any in the file. Nothing is
// written meanwhile, so the two are read as one.
void HealthWriter::answerRecent(std::unique_lock<std::mutex>& lock) {
    const int room = recent_.room;
    const std::size_t limit = static_cast<std::size_t>(std::max(recent_.limit, 0));
    std::vector<int16_t> numbers;
    // Walks from the newest waiting row back. With a limit of 10 and 3 matches here, the file is
    // asked for the other 7; with 10 matches it is not read.
    for (auto row = queue_.rbegin(); row != queue_.rend() && numbers.size() < limit; ++row)
        if (row->room == room) numbers.push_back(static_cast<int16_t>(row->number));
    lock.unlock();
    std::string cause;
    if (file_ == nullptr && numbers.size() < limit) file_ = health::openHealthFile(path_, cause);
    const bool read = numbers.size() >= limit ||
                      (file_ != nullptr &&
                       health::recentNumbers(file_, room, static_cast<int>(limit - numbers.size()),
                                             numbers, cause));
    lock.lock();
    // During a refusal the operator has already been told, so a failed read adds no report.
    // Numbers found in the queue are returned either way.
    if (!read && !refusing_) reports_.push_back(cause);
    recent_.numbers = std::move(numbers);
    recent_.wanted = false;
    recent_.answered = true;
    written_.notify_all();
}

HealthWriter& healthWriter() {
    HostState& s = state();
    if (!s.health) s.health = std::make_shared<HealthWriter>(health::HEALTH_FILE_NAME);
    return *s.health;
}

namespace {

// The writer's reports go to the operator's console; the board plays on.
void tellReports(HealthWriter& writer) {
    for (const std::string& report : writer.takeReports())
        if (state().environment != nullptr) state().environment->console(report);
}

}  // namespace

void closeQuestionHealth() {
    HostState& s = state();
    if (!s.health) return;
    // Closing joins the thread before the reports are taken, so its final line about unrecorded
    // rows is told too.
    s.health->close();
    tellReports(*s.health);
    s.health.reset();
}

}  // namespace host::detail

void reportQuestionOutcome(const QuestionOutcome* outcome) {
    if (outcome == nullptr) return;
    // An unknown ending is turned away before healthWriter is called, so it does not start the
    // writer.
    if (health::endingName(outcome->ending) == nullptr) {
        if (host::detail::state().environment != nullptr)
            host::detail::state().environment->console(
                "question-health file: an outcome with no known ending (" +
                std::to_string(outcome->ending) + ") is not recorded");
        return;
    }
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
    // A solved question's row is durable before its player hears of the points (see
    // outputDurableAfter in HostCore.h): the period scores then hold every point told.
    const bool solved = outcome->ending == QUESTION_SOLVED;
    // strnlen stops at the field's end, so a solver field without a terminator is not read past.
    if (solved)
        row.solver.assign(outcome->solver, strnlen(outcome->solver, sizeof outcome->solver));
    writer.add(std::move(row), solved ? keyed::takeTicket() : 0);
    host::detail::tellReports(writer);
}

int16_t recentQuestionNumbers(int16_t room, int16_t* numbers, int16_t limit) {
    if (numbers == nullptr || limit <= 0) return 0;
    host::detail::HealthWriter& writer = host::detail::healthWriter();
    const std::vector<int16_t> recent = writer.recent(room, limit);
    host::detail::tellReports(writer);
    // The copy is bounded by the caller's limit again, so the array cannot be overrun.
    const std::size_t count = std::min(recent.size(), static_cast<std::size_t>(limit));
    std::copy_n(recent.begin(), count, numbers);
    return static_cast<int16_t>(count);
}
