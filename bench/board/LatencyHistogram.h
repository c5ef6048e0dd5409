// Delivery latencies counted in fixed buckets: 10 µs wide up to 100 ms, 1 ms wide up to 10 s,
// and one bucket beyond. One histogram per generator thread, merged for the report, so that
// recording is an increment without any lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace load {

class LatencyHistogram {
public:
    LatencyHistogram();

    void record(int64_t microseconds);
    void merge(const LatencyHistogram& other);

    uint64_t count() const { return count_; }
    // The latency in ms below which a share `p` (0..1) of the recorded ones lie; the bucket's
    // upper edge, so never below the true value by more than a bucket.
    double percentileMs(double p) const;
    double maxMs() const { return static_cast<double>(max_) / 1000.0; }
    // The share of recorded latencies at or below `ms`.
    double shareAtMostMs(double ms) const;

    // "p50 1.23  p90 ... max ..." and the bucket table, for the report.
    std::string summaryLine() const;
    std::string bucketTable() const;

private:
    static size_t bucketOf(int64_t microseconds);
    static int64_t upperEdgeUs(size_t bucket);

    std::vector<uint64_t> buckets_;
    uint64_t count_ = 0;
    int64_t max_ = 0;
};

}  // namespace load
