// The password workers: their count from the cores, the setting and the memory cap; waiting
// work taken from the addresses in turn; the threads below the caller's priority.
#include "board/accounts/PasswordWorkers.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Workers, CountFromSettings) {
    struct Case {
        int configured;
        int memoryMiB;
        unsigned cores;
        int expected;
    };
    const Case cases[] = {
        {0, 1024, 15, 15},                    // one per core
        {0, 1024, 0, 1},                      // the cores unknown
        {6, 1024, 15, 6},                     // the setting decides
        {64, 1024, 15, 16},                   // 1024 MiB hold 16 checks of 64 MiB
        {0, 256, 15, 4},    {0, 100, 15, 1},  // less than two checks' memory
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server::passwordWorkerCount(c.configured, c.memoryMiB, c.cores), c.expected)
            << c.configured << " workers, " << c.memoryMiB << " MiB, " << c.cores << " cores";
    }
}

// One worker, held busy while a storm from one address and one login from another wait: the
// other address's login comes second, not after the whole storm.
TEST(Workers, AddressesTakeTurns) {
    std::vector<std::string> order;
    std::mutex orderMutex;
    auto note = [&](std::string what) {
        return [&, what] {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(what);
        };
    };
    std::promise<void> busy;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        server::PasswordWorkers workers(1, nullptr);
        workers.post("10.0.0.1", [&busy, released] {
            busy.set_value();
            released.wait();
        });
        busy.get_future().wait();
        for (int i = 0; i < 3; ++i) workers.post("10.0.0.1", note("storm " + std::to_string(i)));
        workers.post("10.0.0.2", note("other"));
        workers.post("10.0.0.1", note("storm 3"));
        release.set_value();
    }  // the destructor runs what is queued, then ends the thread
    const std::vector<std::string> expected = {"storm 0", "other", "storm 1", "storm 2", "storm 3"};
    EXPECT_EQ(order, expected);
}

// The workers run below the priority of the thread that made them (SCHED_IDLE, or where that
// is refused, ten steps of niceness more), and the idle routine runs once the queue is empty.
TEST(Workers, LowerPriorityAndIdle) {
    const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    std::promise<std::pair<int, int>> policyAndNiceness;
    std::promise<void> idled;
    bool idleOnce = false;
    server::PasswordWorkers workers(1, [&] {
        if (!idleOnce) idled.set_value();
        idleOnce = true;
    });
    workers.post("10.0.0.1", [&] {
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        policyAndNiceness.set_value(
            {policy, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))});
    });
    const auto [policy, niceness] = policyAndNiceness.get_future().get();
    const int nicer =
        std::min(server::PasswordWorkers::MOST_NICE, before + server::PasswordWorkers::NICENESS);
    EXPECT_TRUE(policy == SCHED_IDLE || niceness == nicer)
        << "policy " << policy << ", niceness " << niceness << " (the board's " << before << ")";
    EXPECT_EQ(idled.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
