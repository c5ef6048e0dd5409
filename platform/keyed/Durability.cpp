// The ledger of write tickets and the syncer that makes noted commits durable in groups.
#include "platform/keyed/Durability.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/keyed/DurableFile.h"

namespace keyed {
namespace {

using FileIdentity = std::pair<uint64_t, uint64_t>;  // device, inode

struct SyncFailure {
    std::string path;
    std::string cause;
    bool news;  // the WAL's last sync had worked: the syncer tells the operator
};

// Everything the process keeps about its tickets. `mutex` guards the fields above
// `roundMutex`; a round of syncs holds `roundMutex` for the fields below it.
struct Ledger {
    std::mutex mutex;
    std::condition_variable noted;  // commits to sync, or the syncer's stop
    WriteTicket issued = 0;
    std::set<std::string> dirty;       // WALs with commits that no round has taken yet
    WriteTicket firstUnsynced = 0;     // the oldest commit no finished round covers; 0: none
    bool roundOpen = false;            // a round has taken its WALs and syncs them
    WriteTicket firstDuringRound = 0;  // the first commit noted while that round runs
    std::set<WriteTicket> held;        // taken by takeTicket and not settled yet
    bool stopping = false;             // the syncer is asked to end
    CommitSyncer::Figures figures;
    std::atomic<WriteTicket> lastTaken{0};
    std::atomic<WriteTicket> durable{0};

    std::mutex roundMutex;                          // one round at a time
    std::map<std::string, FileIdentity> knownWals;  // each WAL as last synced
    std::set<std::string> failing;                  // WALs whose last sync failed

    std::mutex listenerMutex;  // the syncer's listeners, and what they were last told
    CommitSyncer::Advanced advanced;
    CommitSyncer::Report report;
    WriteTicket announced = 0;
};

Ledger& ledger() {
    static Ledger theLedger;
    return theLedger;
}

// The highest ticket up to which every write is durable; under `mutex`.
void publishDurable(Ledger& l) {
    WriteTicket limit = l.issued;
    if (l.firstUnsynced != 0) limit = std::min(limit, l.firstUnsynced - 1);
    if (!l.held.empty()) limit = std::min(limit, *l.held.begin() - 1);
    l.durable.store(limit);
}

void announce(Ledger& l, WriteTicket durable) {
    std::lock_guard<std::mutex> lock(l.listenerMutex);
    if (!l.advanced || durable <= l.announced) return;
    l.announced = durable;
    l.advanced(durable);
}

// Syncs one WAL; a WAL new under its name has its folder synced too. Under `roundMutex`.
bool syncWal(Ledger& l, const std::string& path, std::string& cause) {
    SyncedFile synced;
    if (!syncFileAt(path, synced, cause)) return false;
    if (synced.missing) {  // the last connection has checkpointed it and removed it
        l.knownWals.erase(path);
        return true;
    }
    const FileIdentity identity{synced.device, synced.inode};
    auto known = l.knownWals.find(path);
    if (known != l.knownWals.end() && known->second == identity) return true;
    if (!syncFolderOf(path, cause)) return false;
    l.knownWals[path] = identity;
    return true;
}

// One round: every WAL noted so far is synced, and the commits noted before the round count as
// durable. Returns the syncs that failed.
std::vector<SyncFailure> runRound(Ledger& l) {
    std::lock_guard<std::mutex> round(l.roundMutex);
    std::set<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (l.dirty.empty()) return {};
        paths.swap(l.dirty);
        l.roundOpen = true;
        l.firstDuringRound = 0;
    }
    std::vector<SyncFailure> failures;
    for (const std::string& path : paths) {
        std::string cause;
        if (syncWal(l, path, cause))
            l.failing.erase(path);
        else
            failures.push_back({path, cause, l.failing.insert(path).second});
    }
    WriteTicket durable = 0;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        l.firstUnsynced = l.firstDuringRound;
        l.roundOpen = false;
        ++l.figures.rounds;
        l.figures.fileSyncs += paths.size();
        publishDurable(l);
        durable = l.durable.load();
    }
    announce(l, durable);
    return failures;
}

std::string failureLine(const SyncFailure& failure) {
    return "cannot sync " + failure.path + " (" + failure.cause +
           "); what was written to it since its last sync may not survive a power loss";
}

// A commit of `walPath`'s file: its ticket, and the WAL joins the next sync.
WriteTicket noteCommit(const std::string& walPath) {
    Ledger& l = ledger();
    WriteTicket ticket = 0;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        ticket = ++l.issued;
        l.lastTaken.store(ticket);
        if (l.firstUnsynced == 0) l.firstUnsynced = ticket;
        if (l.roundOpen && l.firstDuringRound == 0) l.firstDuringRound = ticket;
        l.dirty.insert(walPath);
    }
    l.noted.notify_one();
    return ticket;
}

// SQLite's WAL hook: runs after each commit of a connection, its frames written to the WAL.
int noteWalCommit(void*, sqlite3* db, const char* database, int walPages) {
    const char* wal = sqlite3_filename_wal(sqlite3_db_filename(db, database));
    if (wal != nullptr) noteCommit(wal);
    if (walPages >= CHECKPOINT_PAGES)
        sqlite3_wal_checkpoint_v2(db, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

}  // namespace

void noteCommitsOf(sqlite3* db) {
    sqlite3_wal_hook(db, noteWalCommit, nullptr);
}

WriteTicket takeTicket() {
    Ledger& l = ledger();
    std::lock_guard<std::mutex> lock(l.mutex);
    const WriteTicket ticket = ++l.issued;
    l.lastTaken.store(ticket);
    l.held.insert(ticket);
    return ticket;
}

void settleTicket(WriteTicket ticket) {
    Ledger& l = ledger();
    WriteTicket durable = 0;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (l.held.erase(ticket) == 0) return;
        publishDurable(l);
        durable = l.durable.load();
    }
    announce(l, durable);
}

WriteTicket lastTicket() {
    return ledger().lastTaken.load();
}

WriteTicket durableTicket() {
    return ledger().durable.load();
}

bool syncCommits(std::string& cause) {
    const std::vector<SyncFailure> failures = runRound(ledger());
    for (const SyncFailure& failure : failures)
        cause += (cause.empty() ? "" : "; ") + failure.path + ": " + failure.cause;
    return failures.empty();
}

CommitSyncer::CommitSyncer(Advanced advanced, Report report) {
    Ledger& l = ledger();
    {
        std::lock_guard<std::mutex> lock(l.listenerMutex);
        l.advanced = std::move(advanced);
        l.report = std::move(report);
        l.announced = durableTicket();
    }
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        l.stopping = false;
    }
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "commit-syncer");
}

CommitSyncer::~CommitSyncer() {
    Ledger& l = ledger();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        l.stopping = true;
    }
    l.noted.notify_one();
    thread_.join();
    std::lock_guard<std::mutex> lock(l.listenerMutex);
    l.advanced = nullptr;
    l.report = nullptr;
}

CommitSyncer::Figures CommitSyncer::figures() const {
    Ledger& l = ledger();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.figures;
}

// Waits for noted commits; a round at most every ROUND_GAP, so that what is noted meanwhile
// joins it. Once asked to stop, a last round takes what is left.
void CommitSyncer::run() {
    Ledger& l = ledger();
    const auto gap = std::chrono::microseconds(ROUND_GAP_MICROSECONDS);
    auto lastRound = std::chrono::steady_clock::now() - gap;
    std::unique_lock<std::mutex> lock(l.mutex);
    for (;;) {
        l.noted.wait(lock, [&] { return l.stopping || !l.dirty.empty(); });
        if (l.dirty.empty()) break;
        l.noted.wait_until(lock, lastRound + gap, [&] { return l.stopping; });
        lock.unlock();
        lastRound = std::chrono::steady_clock::now();
        const std::vector<SyncFailure> failures = runRound(l);
        if (!failures.empty()) {
            std::lock_guard<std::mutex> listeners(l.listenerMutex);
            for (const SyncFailure& failure : failures)
                if (l.report && failure.news) l.report(failureLine(failure));
        }
        lock.lock();
    }
}

}  // namespace keyed
