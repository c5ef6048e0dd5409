// When a committed write survives a power loss. A commit to an SQLite file in WAL mode with
// synchronous = NORMAL (the keyed files, the board's accounts) is in the file's WAL when it
// returns, so a killed process loses none of it, but the WAL is synced to the disk only at a
// checkpoint: a power loss takes every commit since. So each such commit takes a ticket here,
// and the process's syncer (CommitSyncer) syncs the WALs written to in groups, off the caller's
// thread, and says up to which ticket every write is durable. A caller that must not report a
// write before it is durable (the board, before it tells a caller of it) waits for its ticket.
//
// Tickets count up in the order they are taken, from every thread. Besides the commits noted
// here, a write that another thread makes durable by itself (the question-health writer's
// batches) takes a ticket too and settles it when done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

struct sqlite3;

namespace keyed {

using WriteTicket = uint64_t;  // 0: no write

// Every commit of the connection `db` (in WAL mode) from now on takes a ticket, and its WAL
// joins the next sync. This is SQLite's WAL hook, which also checkpoints the WAL once it holds
// CHECKPOINT_PAGES pages, as SQLite's own hook (wal_autocheckpoint) does, which it replaces.
inline constexpr int CHECKPOINT_PAGES = 1000;
void noteCommitsOf(sqlite3* db);

// A write that another thread makes durable: a ticket now, settled by that thread once the
// write is durable, or once it has given up on it (the write then waits in that thread's
// memory, and the thread tells the operator).
WriteTicket takeTicket();
void settleTicket(WriteTicket ticket);

// The newest ticket taken; the highest up to which every write is durable.
WriteTicket lastTicket();
WriteTicket durableTicket();

// Syncs every commit noted so far, now, on the calling thread (a tool before it reports
// success; a transaction's end). False with the causes of the syncs that failed.
bool syncCommits(std::string& cause);

// The process's syncer: a thread that, while commits are noted and not yet synced, syncs their
// WALs (fdatasync; and a WAL's folder the first time the WAL is seen, so that its entry
// survives too), at most one round every ROUND_GAP, so that the commits made meanwhile share
// one sync. After each round, and whenever a ticket is settled, `advanced` hears the durable
// ticket, on the syncer's thread or the settling one. A sync the system refuses is reported
// once per file through `report` (until it works again); the commits count as durable all the
// same, since waiting would not make them so. One syncer at a time; the destructor syncs what
// is noted and ends the thread.
class CommitSyncer {
public:
    static constexpr int ROUND_GAP_MICROSECONDS = 2000;

    using Advanced = std::function<void(WriteTicket durable)>;
    using Report = std::function<void(const std::string& line)>;

    CommitSyncer(Advanced advanced, Report report);
    ~CommitSyncer();
    CommitSyncer(const CommitSyncer&) = delete;
    CommitSyncer& operator=(const CommitSyncer&) = delete;

    // What the syncer has done so far, for the log and the benchmarks.
    struct Figures {
        uint64_t rounds = 0;     // rounds that synced something
        uint64_t fileSyncs = 0;  // WALs synced in them
    };
    Figures figures() const;

private:
    void run();

    std::thread thread_;
};

}  // namespace keyed
