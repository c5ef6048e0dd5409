// What bbsload reads of the board's process from /proc: its memory (VmRSS) and the CPU time of
// its threads, grouped by thread name (the board names its threads), so a report can say how
// much of a core the game thread, the I/O threads and the password workers each took.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace load {

struct CpuSample {
    std::chrono::steady_clock::time_point at;
    double totalSeconds = 0;                      // user and system time of the whole process
    std::map<std::string, double> threadSeconds;  // by thread name, of the threads alive now
};

class BoardGauge {
public:
    explicit BoardGauge(int pid) : pid_(pid) {}

    bool watching() const { return pid_ > 0; }
    long rssKiB() const;  // -1 when not watching or the process is gone
    CpuSample cpu() const;

    // "185% of one core (bbshost 60%, bbs-io 120%, ...)" between two samples.
    static std::string cpuShare(const CpuSample& from, const CpuSample& to);
    static double coresBetween(const CpuSample& from, const CpuSample& to);

private:
    int pid_;
};

// CPU seconds of this process (user and system), for the generator's own share.
double ownCpuSeconds();

}  // namespace load
