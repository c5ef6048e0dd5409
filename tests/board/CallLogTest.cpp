// The call log on a manual clock: the first few of each kind from an address in full, the rest
// counted into one line per address a minute, calls that go on counted from the start of each
// minute, and the memory bounded in addresses and kinds.
#include "ManualClock.h"
#include "board/loop/CallLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace servertest {
namespace {

using namespace std::chrono_literals;
class CallLog : public testing::Test {
protected:
    // The lines written since the last call.
    std::vector<std::string> taken() {
        std::vector<std::string> lines;
        lines.swap(lines_);
        return lines;
    }

    void connect(const std::string& address) {
        log_.note(address, "connect", "connect from " + address);
    }

    // As many events of `kind` as are shown in full, and `beyond` more.
    void repeat(const std::string& address, const std::string& kind, int beyond) {
        for (int i = 0; i < server::CallLog::SHOWN_PER_MINUTE + beyond; ++i) {
            log_.note(address, kind, kind + " from " + address);
        }
    }

    ManualClock clock_;
    std::vector<std::string> lines_;
    server::CallLog log_{clock_, [this](std::string_view line) { lines_.emplace_back(line); }, 3};
};

// The first few of each kind from an address in a minute are shown (as many as the kind says),
// each address on its own.
TEST_F(CallLog, FirstFewInFull) {
    for (int i = 0; i < server::CallLog::SHOWN_PER_MINUTE + 2; ++i) connect("10.0.0.1");
    log_.note("10.0.0.1", "refused (all lines busy)", "refused 10.0.0.1: all lines busy");
    for (int i = 0; i < 3; ++i) log_.note("door", "door socket full", "door socket full", 1);
    connect("10.0.0.2");
    std::vector<std::string> expected(server::CallLog::SHOWN_PER_MINUTE, "connect from 10.0.0.1");
    expected.emplace_back("refused 10.0.0.1: all lines busy");
    expected.emplace_back("door socket full");
    expected.emplace_back("connect from 10.0.0.2");
    EXPECT_EQ(taken(), expected);
}

// One line a minute per address with what was not shown, by kind; an address whose events
// were all shown writes none.
TEST_F(CallLog, CountsAtTheMinute) {
    repeat("10.0.0.1", "connect", 3);
    repeat("10.0.0.1", "refused (busy)", 1);
    connect("10.0.0.2");
    taken();
    clock_.advance(59s);
    EXPECT_TRUE(taken().empty()) << "nothing before the minute is over";
    clock_.advance(1s);
    EXPECT_EQ(taken(), (std::vector<std::string>{
                           "10.0.0.1 in the last minute, not shown one by one: connect 3 times, "
                           "refused (busy) once"}));
}

// A kind that comes again in the next minute is counted from its start, shown or counted
// before; after a minute without it, it is shown in full again, and a quiet log keeps no alarm.
TEST_F(CallLog, RepeatsCountedWhileOn) {
    connect("10.0.0.1");
    taken();
    clock_.advance(60s);
    EXPECT_TRUE(taken().empty()) << "nothing was counted";
    connect("10.0.0.1");
    connect("10.0.0.1");
    EXPECT_TRUE(taken().empty()) << "it came last minute: counted, not shown";
    clock_.advance(60s);
    EXPECT_EQ(taken(), (std::vector<std::string>{
                           "10.0.0.1 in the last minute, not shown one by one: connect 2 times"}));
    clock_.advance(60s);
    EXPECT_TRUE(taken().empty()) << "a quiet minute writes nothing";
    EXPECT_FALSE(clock_.anyAlarm());
    connect("10.0.0.1");
    EXPECT_EQ(taken(), (std::vector<std::string>{"connect from 10.0.0.1"}));
}

// Past the addresses the log keeps apart (3 here), further addresses share one count line and
// show nothing in full; past MAX_KINDS kinds an address counts the rest as "other".
TEST_F(CallLog, MemoryBounded) {
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}) {
        connect(address);
    }
    for (size_t kind = 0; kind < server::CallLog::MAX_KINDS + 2; ++kind) {
        log_.note("10.0.0.1", "kind " + std::to_string(kind), "line " + std::to_string(kind));
    }
    const std::vector<std::string> shown = taken();
    EXPECT_EQ(shown.size(), 3 + server::CallLog::MAX_KINDS - 1)
        << "connects of 3 addresses, 7 kinds";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "connect from 10.0.0.4"), 0);
    log_.flush();
    std::vector<std::string> counts = taken();
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<std::string>{
                          "10.0.0.1 in the last minute, not shown one by one: other 3 times",
                          "other addresses in the last minute, not shown one by one: connect 2 "
                          "times"}));
}

// The board's stop writes what the minute has counted so far and leaves no alarm.
TEST_F(CallLog, FlushAtStop) {
    repeat("10.0.0.1", "connect", 1);
    taken();
    log_.flush();
    EXPECT_EQ(taken(), (std::vector<std::string>{
                           "10.0.0.1 in the last minute, not shown one by one: connect once"}));
    EXPECT_FALSE(clock_.anyAlarm());
}

}  // namespace
}  // namespace servertest
