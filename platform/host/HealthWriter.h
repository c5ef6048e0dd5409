// Internal to libbbshost: the writer behind reportQuestionOutcome. Outcomes are queued on the
// host's thread and written by a thread of the writer in batches (every BATCH_ROWS rows or
// BATCH_MILLISECONDS), each batch one transaction, synced before it ends (synchronous FULL,
// on the writer's thread). A row that comes with a write ticket (a solved question, whose
// points its player is about to be told of) is written at once, with what waits before it,
// and its ticket settled once the batch is durable, so that the telling waits for it.
//
// A batch the file refuses (a full disk, an I/O error, a locked file) stays queued, in order,
// and is tried again every BATCH_MILLISECONDS until the file takes it, so no outcome is lost
// to a passing failure. At most KEPT_ROWS outcomes wait: past that the oldest are dropped.
// The operator is told once when writing fails, once when outcomes start to be dropped and
// once when writing works again (with the count written and dropped), through reports the
// host thread takes and shows. The tickets of rows that wait so are settled all the same: the
// rows stay in memory, and holding the players' news would not store them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/QuestionHealth.h"
#include "platform/keyed/Durability.h"

namespace host::detail {

class HealthWriter {
public:
    static constexpr std::size_t BATCH_ROWS = 32;
    static constexpr int BATCH_MILLISECONDS = 2000;
    // About 5 MB, a day of ten busy rooms.
    static constexpr std::size_t KEPT_ROWS = 50000;

    explicit HealthWriter(std::string path);
    ~HealthWriter();  // close()
    HealthWriter(const HealthWriter&) = delete;
    HealthWriter& operator=(const HealthWriter&) = delete;

    // Queues a row; never waits for the disk. A row with a ticket (keyed::takeTicket) is
    // written at once, and the ticket settled once it is durable or refused.
    void add(health::OutcomeRow row, keyed::WriteTicket ticket = 0);

    // Waits until every row queued so far is written or a try to write them was refused (they
    // stay queued). While the file refuses, tries at most every BATCH_MILLISECONDS: a flush
    // soon after a refused try returns at once.
    void flush();

    // The numbers last put in a room, newest first: after a flush, the rows still waiting and
    // then those of the file.
    std::vector<int16_t> recent(int room, int limit);

    // Makes a last try to write what is queued and ends the thread; what is still refused
    // then is lost, and said so in the reports. Later calls do nothing.
    void close();

    // The lines for the operator not yet taken, oldest first; taking them clears them.
    std::vector<std::string> takeReports();

private:
    struct RecentRequest {
        bool wanted = false;
        bool answered = false;
        int room = 0;
        int limit = 0;
        std::vector<int16_t> numbers;
    };

    void run();
    void tryQueued(std::unique_lock<std::mutex>& lock);
    bool writeRows(const std::vector<health::OutcomeRow>& rows, std::string& cause);
    void noteWritten(std::size_t rows);
    void keepRefused(std::vector<health::OutcomeRow>& rows, uint64_t attempt,
                     const std::string& cause, std::vector<keyed::WriteTicket>& settled);
    void dropPastBound(std::vector<keyed::WriteTicket>& settled);
    void takeTickets(uint64_t throughRow, std::vector<keyed::WriteTicket>& settled);
    void answerRecent(std::unique_lock<std::mutex>& lock);

    using SteadyClock = std::chrono::steady_clock;

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;          // rows to write, a flush, a request or the stop
    std::condition_variable written_;       // a try ended or a request was answered
    std::deque<health::OutcomeRow> queue_;  // oldest first
    uint64_t queued_ = 0;                   // rows ever queued
    uint64_t settled_ = 0;                  // of them, the oldest ones written or dropped
    uint64_t tries_ = 0;                    // tries to write begun
    uint64_t lastRefusedTry_ = 0;
    SteadyClock::time_point lastRefusal_{};
    bool refusing_ = false;      // the last try was refused
    bool droppingTold_ = false;  // since the refusals began
    uint64_t droppedRows_ = 0;   // since the refusals began
    bool flushWanted_ = false;
    bool stop_ = false;
    RecentRequest recent_;
    std::vector<std::string> reports_;
    // The tickets of queued rows, by the row's number in the count of rows ever queued.
    std::deque<std::pair<uint64_t, keyed::WriteTicket>> tickets_;
    health::HealthFile* file_ = nullptr;  // owned by the thread while it runs
    std::thread thread_;
};

// The writer of the running host, made at its first use; closeQuestionHealth writes what is
// queued, tells the operator what its reports say and ends it (the host's shutdown and start
// do that).
HealthWriter& healthWriter();
void closeQuestionHealth();

}  // namespace host::detail
