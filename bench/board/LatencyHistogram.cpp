// The latency histogram: bucket arithmetic, percentiles and the report's lines.
#include "bench/board/LatencyHistogram.h"

#include <algorithm>
#include <cstdio>

namespace load {
namespace {

constexpr int64_t FINE_WIDTH_US = 10;
constexpr int64_t FINE_LIMIT_US = 100'000;  // fine buckets up to 100 ms
constexpr int64_t COARSE_WIDTH_US = 1'000;
constexpr int64_t COARSE_LIMIT_US = 10'000'000;  // coarse buckets up to 10 s
constexpr size_t FINE_BUCKETS = FINE_LIMIT_US / FINE_WIDTH_US;
constexpr size_t COARSE_BUCKETS = (COARSE_LIMIT_US - FINE_LIMIT_US) / COARSE_WIDTH_US;
constexpr size_t BUCKETS = FINE_BUCKETS + COARSE_BUCKETS + 1;  // the last: beyond 10 s

// The edges of the report's table, in ms.
constexpr double TABLE_EDGES_MS[] = {0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

}  // namespace

LatencyHistogram::LatencyHistogram() : buckets_(BUCKETS, 0) {}

size_t LatencyHistogram::bucketOf(int64_t us) {
    if (us < 0) us = 0;
    if (us < FINE_LIMIT_US) return static_cast<size_t>(us / FINE_WIDTH_US);
    if (us < COARSE_LIMIT_US)
        return FINE_BUCKETS + static_cast<size_t>((us - FINE_LIMIT_US) / COARSE_WIDTH_US);
    return BUCKETS - 1;
}

int64_t LatencyHistogram::upperEdgeUs(size_t bucket) {
    if (bucket < FINE_BUCKETS) return static_cast<int64_t>(bucket + 1) * FINE_WIDTH_US;
    if (bucket < BUCKETS - 1)
        return FINE_LIMIT_US + static_cast<int64_t>(bucket - FINE_BUCKETS + 1) * COARSE_WIDTH_US;
    return COARSE_LIMIT_US;
}

void LatencyHistogram::record(int64_t us) {
    ++buckets_[bucketOf(us)];
    ++count_;
    max_ = std::max(max_, us);
}

void LatencyHistogram::merge(const LatencyHistogram& other) {
    for (size_t i = 0; i < BUCKETS; ++i) buckets_[i] += other.buckets_[i];
    count_ += other.count_;
    max_ = std::max(max_, other.max_);
}

double LatencyHistogram::percentileMs(double p) const {
    if (count_ == 0) return 0;
    const auto wanted = static_cast<uint64_t>(p * static_cast<double>(count_));
    uint64_t seen = 0;
    for (size_t i = 0; i < BUCKETS; ++i) {
        seen += buckets_[i];
        if (seen > wanted) return static_cast<double>(std::min(upperEdgeUs(i), max_)) / 1000.0;
    }
    return maxMs();
}

double LatencyHistogram::shareAtMostMs(double ms) const {
    if (count_ == 0) return 0;
    const auto limitUs = static_cast<int64_t>(ms * 1000.0);
    uint64_t below = 0;
    for (size_t i = 0; i < BUCKETS && upperEdgeUs(i) <= limitUs; ++i) below += buckets_[i];
    return static_cast<double>(below) / static_cast<double>(count_);
}

std::string LatencyHistogram::summaryLine() const {
    char line[200];
    std::snprintf(line, sizeof line, "p50 %.2f  p90 %.2f  p99 %.2f  p99.9 %.2f  max %.2f",
                  percentileMs(0.50), percentileMs(0.90), percentileMs(0.99), percentileMs(0.999),
                  maxMs());
    return line;
}

std::string LatencyHistogram::bucketTable() const {
    std::string table;
    double previous = 0;
    for (double edge : TABLE_EDGES_MS) {
        const double share = shareAtMostMs(edge);
        char cell[64];
        std::snprintf(cell, sizeof cell, "  <=%gms %.1f%%", edge, 100.0 * share);
        table += cell;
        previous = share;
        if (share >= 1.0) break;
    }
    if (previous < 1.0) {
        char cell[64];
        std::snprintf(cell, sizeof cell, "  beyond %.1f%%", 100.0 * (1.0 - previous));
        table += cell;
    }
    return table;
}

}  // namespace load
