// Reading /proc/PID/status and /proc/PID/task/*/stat.
#include "bench/board/BoardGauge.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace load {
namespace {

// The name and the user and system seconds of one /proc stat line ("pid (name) state ...").
bool readStat(const std::string& path, std::string& name, double& seconds) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) return false;
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    long long user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
        if (i == 14) user = std::atoll(field.c_str());
        if (i == 15) {
            system = std::atoll(field.c_str());
            break;
        }
    }
    seconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return true;
}

// Thread names that differ only by a trailing number ("bbs-io-3") count as one group.
std::string groupOf(const std::string& name) {
    size_t end = name.size();
    while (end > 0 && (std::isdigit(static_cast<unsigned char>(name[end - 1])) != 0)) --end;
    while (end > 0 && name[end - 1] == '-') --end;
    return end == 0 ? name : name.substr(0, end);
}

}  // namespace

long BoardGauge::rssKiB() const {
    if (pid_ <= 0) return -1;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return -1;
}

CpuSample BoardGauge::cpu() const {
    CpuSample sample;
    sample.at = std::chrono::steady_clock::now();
    if (pid_ <= 0) return sample;
    const std::string base = "/proc/" + std::to_string(pid_);
    std::string name;
    readStat(base + "/stat", name, sample.totalSeconds);
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(base + "/task", ec)) {
        double seconds = 0;
        if (readStat(task.path().string() + "/stat", name, seconds))
            sample.threadSeconds[groupOf(name)] += seconds;
    }
    return sample;
}

double BoardGauge::coresBetween(const CpuSample& from, const CpuSample& to) {
    const double wall = std::chrono::duration<double>(to.at - from.at).count();
    return wall > 0 ? (to.totalSeconds - from.totalSeconds) / wall : 0;
}

std::string BoardGauge::cpuShare(const CpuSample& from, const CpuSample& to) {
    const double wall = std::chrono::duration<double>(to.at - from.at).count();
    if (wall <= 0) return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%.0f%% of one core", 100.0 * coresBetween(from, to));
    std::string share = text;
    std::string groups;
    for (const auto& [group, seconds] : to.threadSeconds) {
        const auto before = from.threadSeconds.find(group);
        const double used = seconds - (before == from.threadSeconds.end() ? 0 : before->second);
        if (used / wall < 0.005) continue;
        std::snprintf(text, sizeof text, "%s%s %.0f%%", groups.empty() ? "" : ", ", group.c_str(),
                      100.0 * used / wall);
        groups += text;
    }
    return groups.empty() ? share : share + " (" + groups + ")";
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace load
