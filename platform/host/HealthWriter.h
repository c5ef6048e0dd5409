// Internal to libbbshost: the writer behind reportQuestionOutcome. Outcomes are queued on the
// host's thread and written by a thread of the writer in batches (every BATCH_ROWS rows or
// BATCH_MILLISECONDS), each batch one transaction.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/QuestionHealth.h"

namespace host::detail {

class HealthWriter {
public:
    static constexpr std::size_t BATCH_ROWS = 32;
    static constexpr int BATCH_MILLISECONDS = 2000;

    explicit HealthWriter(std::string path);
    ~HealthWriter();  // writes what is queued, then stops the thread
    HealthWriter(const HealthWriter&) = delete;
    HealthWriter& operator=(const HealthWriter&) = delete;

    // Queues a row; never waits for the disk.
    void add(health::OutcomeRow row);

    // Waits until every row queued so far is written (or failed).
    void flush();

    // The numbers last put in a room, newest first, after writing what is queued.
    std::vector<int16_t> recent(int room, int limit);

    // A failure not yet told, or empty; telling it clears it.
    std::string takeFailure();

private:
    void run();
    void writeBatch(std::vector<health::OutcomeRow>& batch);

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;     // rows to write, a flush or the stop
    std::condition_variable written_;  // a batch was written
    std::vector<health::OutcomeRow> queue_;
    uint64_t queued_ = 0;   // rows ever queued
    uint64_t handled_ = 0;  // rows ever taken from the queue and written (or failed)
    bool flushWanted_ = false;
    bool stop_ = false;
    std::string failure_;
    health::HealthFile* file_ = nullptr;  // owned by the thread while it runs
    std::thread thread_;
};

// The writer of the running host, made at its first use; closeQuestionHealth writes what is
// queued and ends it (the host's shutdown and start do that).
HealthWriter& healthWriter();
void closeQuestionHealth();

}  // namespace host::detail
