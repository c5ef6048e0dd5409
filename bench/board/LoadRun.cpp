// The run: generator threads (shards), the login phase, the talk and the report.
#include "bench/board/LoadRun.h"

#include "bench/board/BoardGauge.h"
#include "bench/board/LatencyHistogram.h"
#include "bench/board/LoadCaller.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace load {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Runs the load in phases: callers and talkers are dealt out to shards, the callers log in, the
// talkers speak at a paced rate while storm callers log in, and the merged figures are printed.
// Each Shard has one thread and event loop; once it runs, the main thread posts work to it, and
// its callers, queues and histograms change on that thread alone. What shards share sits in Run,
// its changing parts atomic: login slots, counters and sending times. The histograms are read only
// after the threads are joined.
constexpr auto PACE_EVERY = std::chrono::milliseconds(1);
constexpr auto LOGIN_WATCH_EVERY = std::chrono::milliseconds(20);
constexpr auto POLL_EVERY = std::chrono::milliseconds(100);
constexpr auto DRAIN = std::chrono::milliseconds(500);  // the last lines' time to arrive
constexpr size_t MAX_LINES = 50'000'000;                // sending times kept at most

// Where /proc/loadavg cannot be read, the strings stay empty and the result is just two spaces.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// What the report calls the process it measures.
const char* serverName(const Options& o) {
    return o.transport == "irc" ? "IRC server" : "board";
}

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class Shard;

// What every shard shares: the options, the board, the counters, and the sending time of every
// talk line by its sequence number.
class Run {
public:
    // Keeps a reference to the options, which must outlive the run. The transport name must
    // already be checked, as the table lookup is dereferenced at once. `telnetBoard` reuses the
    // address of `board`, so `board` has to stay declared before it.
    explicit Run(const Options& o)
        : options(o),
          board(asio::ip::make_address(o.address), static_cast<unsigned short>(o.port)),
          link(*findLink(o.transport)),
          telnetBoard(board.address(), static_cast<unsigned short>(o.telnetPort)),
          telnetLink(*findLink("telnet")),
          base(SteadyClock::now()) {
        // With a storm the talk goes on until the storm callers are in or the login timeout
        // passes, so room is kept for that as well. At the defaults 100 lines/s for 20 s need 2000
        // + 1000 spare = 3000 entries; a storm with a timeout of 900 s makes it 93000.
        const double talkSeconds = o.seconds + (o.storm > 0 ? o.loginTimeout : 0);
        capacity = std::min(MAX_LINES, static_cast<size_t>(o.rate * talkSeconds) + 1000);
        // make_unique zeroes the array, so a number not yet given out reads as 0, which
        // lineArrived ignores.
        sentAt = std::make_unique<std::atomic<int64_t>[]>(capacity);
    }

    int64_t microsNow() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - base)
            .count();
    }
    // Counts first and gives back on refusal, so two threads can never both get the last slot.
    // With a limit of 32, the caller that finds 31 gets in and the one that finds 32 does not. A
    // brief overshoot may refuse another shard, which tries again at its next watch.
    bool takeLoginSlot() {
        if (inFlight.fetch_add(1) < options.loginsAtOnce) return true;
        inFlight.fetch_sub(1);
        return false;
    }
    void releaseLoginSlot() { inFlight.fetch_sub(1); }
    // A new sequence number with its sending time, or -1 when no more can be kept.
    long newLine() {
        // The counter goes on rising after the array is full, so it can exceed the number of lines
        // kept; runLoad caps it for the report.
        const long sequence = nextSequence.fetch_add(1);
        if (static_cast<size_t>(sequence) >= capacity) return -1;
        // The time is stored before the number is returned, so it is in place before the line can
        // be said and arrive on another shard's thread. The release pairs with the acquire in
        // sentMicros.
        sentAt[static_cast<size_t>(sequence)].store(microsNow(), std::memory_order_release);
        return sequence;
    }
    int64_t sentMicros(long sequence) const {
        if (sequence < 0 || static_cast<size_t>(sequence) >= capacity) return -1;
        return sentAt[static_cast<size_t>(sequence)].load(std::memory_order_acquire);
    }
    asio::ip::address sourceFor(int index) const {
        // With one source the system picks the address. The unspecified address must be of the
        // board's family, because connectFrom binds it to a socket opened for that family.
        if (options.sources <= 1) {
            return board.address().is_v6() ? asio::ip::address(asio::ip::address_v6::any())
                                           : asio::ip::address(asio::ip::address_v4::any());
        }
        return asio::ip::make_address_v4(0x7F000001u +
                                         static_cast<unsigned>(index % options.sources));
    }

    const Options& options;
    const asio::ip::tcp::endpoint board;
    const LinkKind& link;
    const asio::ip::tcp::endpoint telnetBoard;  // the telnet group's port
    const LinkKind& telnetLink;
    const SteadyClock::time_point base;
    // `seated` counts callers who ever got in and does not fall when one is dropped later;
    // `failed` counts those who never did. Each caller thus adds to one of the two, and the waits
    // in runLoad rely on their sum.
    std::atomic<int> seated{0}, failed{0}, dropped{0}, inFlight{0};
    std::atomic<bool> storming{false};
    std::atomic<long> nextSequence{0};
    size_t capacity = 0;
    std::unique_ptr<std::atomic<int64_t>[]> sentAt;
};

// One generator thread with its own event loop and its share of the callers and talkers.
class Shard : public CallerHome {
public:
    // The work guard keeps the loop running while nothing is queued, as between the logins and the
    // talk; without it the thread could end early.
    explicit Shard(Run& run)
        : run_(run), work_(asio::make_work_guard(io_)), pacer_(io_), loginTimer_(io_) {}

    // To be called before run(), since the lists are filled without a lock. Entries of `callers_`,
    // `boards_` and `sources_` belong together by position, so each caller adds one to all three.
    void addCaller(int index, bool inStorm) {
        const Options& o = run_.options;
        Credentials credentials{userIdOf(index), o.password};
        if (o.transport == "door-hub") {
            char board[64];
            // Gives each caller its own pair of board and node: with 20 boards, index 45 comes
            // through board 45 % 20 + 1 = 6 as node 45 / 20 + 1 = 3.
            std::snprintf(board, sizeof board, "%s%02d", o.prefix.c_str(), index % o.boards + 1);
            credentials.boardName = board;
            credentials.keyFile = o.hubKeys + "/" + board + ".key";
            credentials.node = index / o.boards + 1;
        }
        callers_.push_back(
            std::make_unique<Caller>(*this, run_.link, std::move(credentials), index % o.rooms));
        boards_.push_back(run_.board);
        sources_.push_back(run_.sourceFor(index));
        // Storm callers are held back here until beginTalk moves them to the login queue.
        if (inStorm) {
            storm_.push_back(callers_.size() - 1);
        } else {
            unstarted_.push_back(callers_.size() - 1);
        }
    }
    // One of the telnet group, who listens in room k % rooms.
    void addTelnetCaller(int k) {
        callers_.push_back(std::make_unique<Caller>(*this, run_.telnetLink,
                                                    Credentials{userIdOf(k), run_.options.password},
                                                    k % run_.options.rooms, 1));
        boards_.push_back(run_.telnetBoard);
        sources_.push_back(run_.sourceFor(k));
        unstarted_.push_back(callers_.size() - 1);
    }
    // `index` is the position within this shard's own `callers_`, not the caller's number in the
    // whole run.
    void addTalker(int index) { talkers_.push_back(index); }
    size_t talkers() const { return talkers_.size(); }

    void run() {
        thread_ = std::thread([this] { io_.run(); });
    }
    // Stopping drops whatever handlers are still waiting. Once the join returns, the main thread
    // may read this shard's histograms.
    void stop() {
        work_.reset();
        io_.stop();
        if (thread_.joinable()) thread_.join();
    }

    void beginLogins() {
        asio::post(io_, [this] {
            startMoreLogins();
            watchLogins();
        });
    }
    void beginTalk(double rate, double answerRate, SteadyClock::time_point start) {
        asio::post(io_, [this, rate, answerRate, start] {
            rate_ = rate;
            answerRate_ = answerRate;
            talkStart_ = start;
            talking_ = true;
            // Storm callers go behind any first callers still waiting for a login slot, so those
            // keep their place.
            unstarted_.insert(unstarted_.end(), storm_.begin(), storm_.end());
            storm_.clear();
            startMoreLogins();
            // A shard without talkers gets a share of 0 and must not pace, as pace() takes a
            // remainder by the number of talkers. With 100 callers, 50 talkers and 2 threads, the
            // talkers are the even callers, all on the first shard.
            if (rate_ > 0 || answerRate_ > 0) pace();
        });
    }
    void endTalk() {
        // Both steps are needed: cancel ends a wait still pending, and the flag stops a timer
        // handler that was already queued when the cancel came.
        asio::post(io_, [this] {
            talking_ = false;
            pacer_.cancel();
        });
    }

    asio::io_context& io() override { return io_; }
    // Login slots cover only the time until a caller is seated, so the slot goes back here and
    // this shard tries at once to use it.
    void callerSeated(Caller&) override {
        run_.seated.fetch_add(1);
        run_.releaseLoginSlot();
        startMoreLogins();
    }
    void callerFailed(Caller&, bool wasSeated) override {
        // A seated caller already gave its slot back in callerSeated; releasing it again would let
        // more logins run at once than allowed.
        if (wasSeated) {
            run_.dropped.fetch_add(1);
            return;
        }
        run_.failed.fetch_add(1);
        run_.releaseLoginSlot();
        startMoreLogins();
    }
    void lineArrived(long sequence, int group) override {
        const int64_t sent = run_.sentMicros(sequence);
        // Skips numbers outside the array (-1) and those without a sending time (0).
        if (sent <= 0) return;
        const int64_t latency = run_.microsNow() - sent;
        // The telnet group is kept out of `talk`, so the delivery counts and CPU cost per delivery
        // in the report rest on the main callers alone.
        if (group == 1) {
            telnetGroup.record(latency);
            return;
        }
        talk.record(latency);
        // Storm deliveries are counted in both histograms. A relaxed read is enough, since the
        // flag only chooses where a latency is recorded and guards no other data.
        if (run_.storming.load(std::memory_order_relaxed)) storm.record(latency);
    }
    void awardArrived(int64_t microseconds) override { award.record(microseconds); }

    LatencyHistogram talk;         // every timed delivery to the main callers
    LatencyHistogram storm;        // those while storm callers were logging in
    LatencyHistogram telnetGroup;  // the deliveries to the telnet group
    LatencyHistogram award;        // from a right answer to the caller's award

private:
    // Numbers start at 1 and have at least four digits: index 0 with prefix "load" gives load0001,
    // index 12344 gives load12345.
    std::string userIdOf(int index) const {
        char id[64];
        std::snprintf(id, sizeof id, "%s%04d", run_.options.prefix.c_str(), index + 1);
        return id;
    }

    void startMoreLogins() {
        // The queue is tested first, so a slot is taken only when a caller is there to use it. The
        // caller leaves the queue before it starts, so a report that leads back here cannot start
        // it twice.
        while (!unstarted_.empty() && run_.takeLoginSlot()) {
            const size_t caller = unstarted_.front();
            unstarted_.pop_front();
            callers_[caller]->start(boards_[caller], sources_[caller]);
        }
    }

    // Slots freed by other threads' logins are taken up here.
    void watchLogins() {
        // A shard refused a slot hears nothing when another shard frees one, and with no login of
        // its own under way no callback would wake it. The watch therefore runs on until the loop
        // stops, which also serves the storm.
        loginTimer_.expires_after(LOGIN_WATCH_EVERY);
        loginTimer_.async_wait([this](const boost::system::error_code& ec) {
            if (ec) return;
            startMoreLogins();
            watchLogins();
        });
    }

    // Says the lines and the answers due by now, from the talkers in turn; a talker not seated
    // loses its turn.
    void pace() {
        if (!talking_) return;
        const double elapsed = secondsBetween(talkStart_, SteadyClock::now());
        // The lines due are counted from the start of the talk, not per tick, so a late tick
        // catches up: at 50 lines/s, 0.5 s in, 25 are due, and with 20 turns taken five more
        // follow.
        const auto due = static_cast<uint64_t>(elapsed * rate_);
        while (turns_ < due) {
            ++turns_;
            Caller& talker = *callers_[talkers_[nextTalker_++ % talkers_.size()]];
            if (talker.phase() != Caller::Phase::Seated) continue;
            const long sequence = run_.newLine();
            // With no sending time left to keep, this shard's pacing ends, answers included,
            // because the timer is not set again.
            if (sequence < 0) return;
            talker.say(sequence);
        }
        // Answers have their own count and their own place in the talkers' order, so the two rates
        // do not disturb each other.
        for (const auto answersDue = static_cast<uint64_t>(elapsed * answerRate_);
             answers_ < answersDue; ++answers_)
            callers_[talkers_[nextAnswerer_++ % talkers_.size()]]->answer(run_.options.answer);
        pacer_.expires_after(PACE_EVERY);
        pacer_.async_wait([this](const boost::system::error_code& ec) {
            if (!ec) pace();
        });
    }

    Run& run_;
    // Declared before the work guard, the callers and the timers, so that it is built before them
    // and destroyed after them. The hint of 1 says that a single thread runs it.
    asio::io_context io_{1};
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
    std::vector<std::unique_ptr<Caller>> callers_;
    std::vector<asio::ip::tcp::endpoint> boards_;  // by caller: the port it calls
    std::vector<asio::ip::address> sources_;       // by caller
    std::deque<size_t> unstarted_;                 // callers to log in, in order
    std::vector<size_t> storm_;                    // callers who log in once the talk begins
    std::vector<size_t> talkers_;
    asio::steady_timer pacer_;
    asio::steady_timer loginTimer_;
    // This and the pacing fields below are touched only on the shard's thread, through posted
    // handlers, and so need no atomics.
    bool talking_ = false;
    double rate_ = 0;
    double answerRate_ = 0;
    SteadyClock::time_point talkStart_;
    uint64_t turns_ = 0;
    size_t nextTalker_ = 0;
    uint64_t answers_ = 0;
    size_t nextAnswerer_ = 0;
};

// Filled by runLoad phase by phase, with times in seconds and memory in KiB. `stormDone` stays
// false when the deadline ended the storm.
struct Report {
    double seatSeconds = 0;
    double stormSeconds = 0;
    bool stormDone = false;
    double talkSeconds = 0;
    long lines = 0;
    CpuSample cpuStart, cpuSeated, cpuTalkStart, cpuTalkEnd;
    long rssBefore = -1, rssSeated = -1, rssPeak = -1;
    double ownCpuTalk = 0;
};

// Tests `done` first and then after each pause, so the end is noticed up to about 100 ms late.
// `meanwhile` does not run at all if `done` holds at once.
void waitUntil(const std::function<bool()>& done, const std::function<void()>& meanwhile) {
    while (!done()) {
        std::this_thread::sleep_for(POLL_EVERY);
        meanwhile();
    }
}

void appendSummary(const Options& o, const std::string& line) {
    if (o.summaryFile.empty()) return;
    std::ofstream file(o.summaryFile, std::ios::app);
    file << line << "\n";
}

// Expects the shards to be stopped and their histograms merged. Prints the readable report and
// then appends the same run as one key=value line if a summary file was named.
void printReport(const Options& o, const Run& run, const Report& r, const LatencyHistogram& talk,
                 const LatencyHistogram& storm, const LatencyHistogram& telnetGroup,
                 const LatencyHistogram& award, int threads) {
    const BoardGauge gauge(o.pid);
    const double deliveries = static_cast<double>(talk.count());
    std::printf(
        "talk: %ld lines in %.1f s = %.1f lines/s; %.0f deliveries timed = %.0f/s; "
        "%d callers dropped by the %s\n",
        r.lines, r.talkSeconds, static_cast<double>(r.lines) / r.talkSeconds, deliveries,
        deliveries / r.talkSeconds, run.dropped.load(), serverName(o));
    std::printf("delivery latency ms: %s\n", talk.summaryLine().c_str());
    std::printf("  histogram:%s\n", talk.bucketTable().c_str());
    if (o.telnetGroup > 0) {
        std::printf("delivery latency ms to the %d telnet callers: %s\n", o.telnetGroup,
                    telnetGroup.summaryLine().c_str());
    }
    if (o.answerRate > 0)
        std::printf("award latency ms (%llu awards): %s\n",
                    static_cast<unsigned long long>(award.count()), award.summaryLine().c_str());
    if (o.storm > 0) {
        std::printf(
            "storm: %d more callers, %d seated in %.1f s = %.1f logins/s%s\n", o.storm,
            run.seated.load() - o.callers - o.telnetGroup, r.stormSeconds,
            (run.seated.load() - o.callers - o.telnetGroup) / std::max(r.stormSeconds, 0.001),
            r.stormDone ? "" : " (not all seated)");
        std::printf("latency during the storm ms: %s\n", storm.summaryLine().c_str());
    }
    // These stay 0 when no process is watched, and the summary line then carries the zeros.
    double boardCores = 0, cpuPerDeliveryUs = 0;
    if (gauge.watching()) {
        boardCores = BoardGauge::coresBetween(r.cpuTalkStart, r.cpuTalkEnd);
        const double cpuSeconds = r.cpuTalkEnd.totalSeconds - r.cpuTalkStart.totalSeconds;
        // For example, 2 CPU seconds over 100000 deliveries make 20 us each; without deliveries
        // the cost is given as 0.
        cpuPerDeliveryUs = deliveries > 0 ? cpuSeconds * 1e6 / deliveries : 0;
        std::printf("%s CPU while seating: %s\n", serverName(o),
                    BoardGauge::cpuShare(r.cpuStart, r.cpuSeated).c_str());
        std::printf("%s CPU during the talk: %s; %.2f us per delivery\n", serverName(o),
                    BoardGauge::cpuShare(r.cpuTalkStart, r.cpuTalkEnd).c_str(), cpuPerDeliveryUs);
        // The growth is taken from the higher of the seated and peak readings: from 20000 to 30000
        // KiB with 1000 seated callers is 10 KiB each. The divisor is at least 1, for a run in
        // which nobody was seated.
        std::printf("%s VmRSS KiB: before %ld, seated %ld, peak %ld; per seated caller %.2f KiB\n",
                    serverName(o), r.rssBefore, r.rssSeated, r.rssPeak,
                    static_cast<double>(std::max(r.rssSeated, r.rssPeak) - r.rssBefore) /
                        std::max(1, run.seated.load()));
    }
    std::printf("bbsload CPU during the talk: %.0f%% of one core on %d threads\n",
                100.0 * r.ownCpuTalk / r.talkSeconds, threads);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    char line[1536];
    // The load average comes last because its three numbers have spaces between them, unlike the
    // other numeric values.
    std::snprintf(
        line, sizeof line,
        "transport=%s callers=%d storm=%d rooms=%d rate=%g seconds=%d threads=%d seated=%d "
        "seat_s=%.1f logins_per_s=%.1f lines=%ld deliveries=%.0f p50=%.2f p90=%.2f p99=%.2f "
        "p999=%.2f max=%.2f storm_p99=%.2f board_cores=%.3f us_per_delivery=%.2f "
        "rss_before=%ld rss_seated=%ld rss_peak=%ld dropped=%d telnet_group=%d telnet_p99=%.2f "
        "awards=%llu award_p50=%.2f award_p99=%.2f award_max=%.2f load=%s",
        o.transport.c_str(), o.callers, o.storm, o.rooms, o.rate, o.seconds, threads,
        run.seated.load(), r.seatSeconds, o.callers / std::max(r.seatSeconds, 0.001), r.lines,
        deliveries, talk.percentileMs(0.5), talk.percentileMs(0.9), talk.percentileMs(0.99),
        talk.percentileMs(0.999), talk.maxMs(), storm.percentileMs(0.99), boardCores,
        cpuPerDeliveryUs, r.rssBefore, r.rssSeated, r.rssPeak, run.dropped.load(), o.telnetGroup,
        telnetGroup.percentileMs(0.99), static_cast<unsigned long long>(award.count()),
        award.percentileMs(0.5), award.percentileMs(0.99), award.maxMs(), loadAverage().c_str());
    appendSummary(o, line);
}

}  // namespace

// Returns 0 only if every caller, storm and telnet group included, was seated and none was
// dropped, otherwise 1. The shards refer to `run`, so it is declared before them and destroyed
// after them.
int runLoad(const Options& o) {
    Run run(o);
    const BoardGauge gauge(o.pid);
    const int threads = generatorThreads(o);
    std::vector<std::unique_ptr<Shard>> shards;
    for (int t = 0; t < threads; ++t) shards.push_back(std::make_unique<Shard>(run));
    const int total = o.callers + o.storm + o.telnetGroup;
    // Dealt out in turn, so caller i stands at position i / threads in shard i % threads; the
    // storm callers are the numbers from o.callers on.
    for (int i = 0; i < o.callers + o.storm; ++i)
        shards[static_cast<size_t>(i % threads)]->addCaller(i, i >= o.callers);
    for (int k = 0; k < o.telnetGroup; ++k)
        shards[static_cast<size_t>(k % threads)]->addTelnetCaller(k);
    // At least one caller talks even if the share rounds to none: 3 callers at 0.1 give 0.3,
    // rounded to 0 and raised to 1.
    const int talkers = std::max(1, static_cast<int>(std::lround(o.callers * o.talkShare)));
    for (int k = 0; k < talkers; ++k) {
        // Spreads the talkers evenly over the first callers: 50 of 100 gives 0, 2, 4 and so on.
        // The product is computed as long because 60000 * 60000 does not fit an int.
        const int index = static_cast<int>(static_cast<long>(k) * o.callers / talkers);
        // With 4 threads, caller 10 is in shard 2, which holds callers 2, 6, 10 and so on, at
        // position 10 / 4 = 2.
        shards[static_cast<size_t>(index % threads)]->addTalker(index / threads);
    }

    Report r;
    std::printf(
        "bbsload: %d %s callers%s in %d rooms against %s:%d, %d threads, %d source "
        "address%s; load average %s\n",
        o.callers, o.transport.c_str(),
        o.storm > 0 ? (" (+" + std::to_string(o.storm) + " in a login storm)").c_str() : "",
        o.rooms, o.address.c_str(), o.port, threads, o.sources, o.sources == 1 ? "" : "es",
        loadAverage().c_str());
    std::fflush(stdout);
    // The memory and CPU baselines are read before any shard runs, so that no caller of this run
    // is in them.
    r.rssBefore = gauge.rssKiB();
    r.cpuStart = gauge.cpu();
    const auto loginStart = SteadyClock::now();
    for (auto& shard : shards) shard->run();
    for (auto& shard : shards) shard->beginLogins();
    const auto loginDeadline = loginStart + std::chrono::seconds(o.loginTimeout);
    waitUntil(
        [&] {
            // Failed callers count as settled, so they do not hold the run up until the deadline.
            // After the deadline the talk begins with those who are seated.
            return run.seated + run.failed >= o.callers + o.telnetGroup ||
                   SteadyClock::now() >= loginDeadline;
        },
        [] {});
    r.seatSeconds = secondsBetween(loginStart, SteadyClock::now());
    r.cpuSeated = gauge.cpu();
    r.rssSeated = gauge.rssKiB();
    r.rssPeak = r.rssSeated;
    std::printf("seated %d of %d callers in %.1f s = %.1f logins/s (%d failed); load average %s\n",
                run.seated.load(), o.callers + o.telnetGroup, r.seatSeconds,
                run.seated.load() / std::max(r.seatSeconds, 0.001), run.failed.load(),
                loadAverage().c_str());
    std::fflush(stdout);

    // The talk, with the storm callers logging in from its start.
    const auto talkStart = SteadyClock::now();
    r.cpuTalkStart = gauge.cpu();
    const double ownBefore = ownCpuSeconds();
    // Set before the shards begin the talk, so that deliveries from the storm's very start are
    // recorded as such.
    run.storming = o.storm > 0;
    size_t talkersSoFar = 0;
    // The talker lists were completed before the threads started and do not change, so this thread
    // can read them. There is at least one talker, which keeps the division below defined.
    for (auto& shard : shards) talkersSoFar += shard->talkers();
    for (auto& shard : shards) {
        const double share =
            static_cast<double>(shard->talkers()) / static_cast<double>(talkersSoFar);
        // Each shard gets the rate in proportion to its talkers: with 13 of 50 talkers, 100
        // lines/s give it 26. The common start keeps the shards on one schedule.
        shard->beginTalk(o.rate * share, o.answerRate * share, talkStart);
    }
    const auto talkEnd = talkStart + std::chrono::seconds(o.seconds);
    const auto stormDeadline = talkStart + std::chrono::seconds(o.loginTimeout);
    waitUntil(
        [&] {
            const auto now = SteadyClock::now();
            // The condition also does the storm's bookkeeping: the first time all are settled or
            // the deadline has passed, it clears the flag and notes the duration, which then stays
            // fixed.
            if (run.storming && (run.seated + run.failed >= total || now >= stormDeadline)) {
                run.storming = false;
                r.stormSeconds = secondsBetween(talkStart, now);
                r.stormDone = run.seated + run.failed >= total;
            }
            // A storm still going prolongs the talk beyond o.seconds, which is why the report
            // divides by the measured r.talkSeconds.
            return now >= talkEnd && !run.storming;
        },
        [&] { r.rssPeak = std::max(r.rssPeak, gauge.rssKiB()); });
    // The readings are taken before the talk is ended, so the drain and the shutdown do not count
    // in them.
    r.cpuTalkEnd = gauge.cpu();
    r.ownCpuTalk = ownCpuSeconds() - ownBefore;
    r.talkSeconds = secondsBetween(talkStart, SteadyClock::now());
    r.lines = std::min<long>(run.nextSequence.load(), static_cast<long>(run.capacity));
    for (auto& shard : shards) shard->endTalk();
    // The loops are still running during this pause, so lines under way are received and timed;
    // stopping first would lose them.
    std::this_thread::sleep_for(DRAIN);
    for (auto& shard : shards) shard->stop();

    LatencyHistogram talk, storm, telnetGroup, award;
    for (auto& shard : shards) {
        talk.merge(shard->talk);
        storm.merge(shard->storm);
        telnetGroup.merge(shard->telnetGroup);
        award.merge(shard->award);
    }
    printReport(o, run, r, talk, storm, telnetGroup, award, threads);
    const bool allSeated = run.seated.load() == total && run.dropped.load() == 0;
    return allSeated ? 0 : 1;
}

}  // namespace load
