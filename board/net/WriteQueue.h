// The bytes a connection has for its stream socket: shared buffers held as they are (a broadcast
// queues the same buffer on many connections) and the connection's own small bytes gathered
// beside them, written together in one gathered write at a time, so that output keeps its order
// and the socket sees few writes. flushSoon() writes once per turn of the event loop whatever
// was queued in it. The connection hears when everything is written or a write failed.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"
#include "board/net/HeldOutput.h"
#include "board/net/OutputGathering.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

template <class Stream>
class WriteQueue {
public:
    // Called when all that is queued is written (`error` clear) or a write has failed.
    using Finished = std::function<void(const boost::system::error_code& error)>;

    // A write gathers at most this many buffers; more are joined into one first, so that one
    // write never becomes several system calls.
    static constexpr std::size_t MAX_GATHER = 64;

    // Gathers output for `interval` after each write (0: writes once a turn).
    explicit WriteQueue(Stream& stream, std::chrono::milliseconds interval = {})
        : stream_(stream),
          gathering_(interval),
          heldOutput_(asio::use_service<HeldOutput>(
              static_cast<asio::io_context&>(stream.get_executor().context()))) {}

    // Copied: joined onto the connection's own bytes queued last.
    void push(std::string_view bytes) {
        if (bytes.empty()) return;
        if (!own_) own_ = std::make_shared<std::string>();
        own_->append(bytes);
        pending_.fetch_add(bytes.size(), std::memory_order_relaxed);
    }
    // Held until written, not copied.
    void push(SharedBytes bytes) {
        if (!bytes || bytes->empty()) return;
        closeOwnPiece();
        pending_.fetch_add(bytes->size(), std::memory_order_relaxed);
        queued_.push_back(std::move(bytes));
    }

    // Writes what is queued, unless a write is under way (that one goes on to the new bytes).
    // `owner` is held until the writes end; `finished` runs then.
    void flush(std::shared_ptr<void> owner, Finished finished) {
        if (writing_) return;
        closeOwnPiece();
        if (queued_.empty()) {
            finished({});
            return;
        }
        writing_ = true;
        inflight_.swap(queued_);
        queued_.clear();
        if (inflight_.size() > MAX_GATHER) joinInflight();
        buffers_.clear();
        inflightBytes_ = 0;
        for (const SharedBytes& bytes : inflight_) {
            buffers_.emplace_back(bytes->data(), bytes->size());
            inflightBytes_ += bytes->size();
        }
        gathering_.wrote(OutputGathering::Clock::now());
        asio::async_write(stream_, buffers_,
                          [this, owner = std::move(owner), finished = std::move(finished)](
                              const boost::system::error_code& error, std::size_t) mutable {
                              writing_ = false;
                              inflight_.clear();
                              pending_.fetch_sub(inflightBytes_, std::memory_order_relaxed);
                              inflightBytes_ = 0;
                              if (error || empty()) {
                                  finished(error);
                                  return;
                              }
                              flushSoon(std::move(owner), std::move(finished));
                          });
    }

    // Flushes once the event loop has run what it has ready now, so that everything queued
    // meanwhile (a turn's worth of lines for this caller) leaves in one write; when the last
    // write was less than the gathering interval ago, once that interval has passed instead.
    void flushSoon(std::shared_ptr<void> owner, Finished finished) {
        if (flushPosted_) return;
        const auto now = OutputGathering::Clock::now();
        if (!gathering_.dueNow(now)) {
            holdUntil(gathering_.leaveAt(now), std::move(owner), std::move(finished));
            return;
        }
        flushPosted_ = true;
        asio::post(stream_.get_executor(),
                   [this, owner = std::move(owner), finished = std::move(finished)]() mutable {
                       flushPosted_ = false;
                       flush(std::move(owner), std::move(finished));
                   });
    }

    // What is queued answers the caller: it leaves with this turn's write, not held.
    void hurry(std::shared_ptr<void> owner, Finished finished) {
        gathering_.hurry();
        flushSoon(std::move(owner), std::move(finished));
    }

    // Offers what is queued and not under way to the socket once, without waiting.
    void offerNow() {
        if (writing_) return;
        closeOwnPiece();
        boost::system::error_code ignored;
        stream_.non_blocking(true, ignored);
        for (const SharedBytes& bytes : queued_) {
            const std::size_t sent = stream_.write_some(asio::buffer(*bytes), ignored);
            if (sent < bytes->size()) break;
        }
    }

    bool writing() const { return writing_; }
    // Bytes queued or being written. May be read from any thread (the board's loop reads it of
    // a connection that runs on an I/O thread).
    std::size_t pending() const { return pending_.load(std::memory_order_relaxed); }
    bool empty() const { return queued_.empty() && !own_; }
    void clear() {
        queued_.clear();
        own_.reset();
        pending_.store(inflightBytes_, std::memory_order_relaxed);
        held_ = false;
        ++holds_;
    }

private:
    // Writes at `when` what is queued by then (the hold counts as the one flush due), unless
    // the queue has been cleared meanwhile.
    void holdUntil(OutputGathering::Clock::time_point when, std::shared_ptr<void> owner,
                   Finished finished) {
        if (held_) return;
        held_ = true;
        heldOutput_.hold(when, [this, hold = holds_, owner = std::move(owner),
                                finished = std::move(finished)]() mutable {
            if (hold != holds_) return;
            held_ = false;
            if (!empty()) flushSoon(std::move(owner), std::move(finished));
        });
    }

    // The connection's own bytes so far become a piece of their own, so that what is pushed next
    // comes after them.
    void closeOwnPiece() {
        if (own_) queued_.push_back(std::move(own_));
        own_.reset();
    }

    void joinInflight() {
        auto joined = std::make_shared<std::string>();
        for (const SharedBytes& bytes : inflight_) joined->append(*bytes);
        inflight_.clear();
        inflight_.push_back(std::move(joined));
    }

    Stream& stream_;
    std::vector<SharedBytes> queued_;    // not yet handed to a write, in order
    std::shared_ptr<std::string> own_;   // the connection's own bytes after queued_
    std::vector<SharedBytes> inflight_;  // the write under way
    std::vector<asio::const_buffer> buffers_;
    std::size_t inflightBytes_ = 0;
    std::atomic<std::size_t> pending_{0};
    OutputGathering gathering_;
    HeldOutput& heldOutput_;
    uint64_t holds_ = 0;  // the holds cleared so far: a hold made before a clear does nothing
    bool writing_ = false;
    bool flushPosted_ = false;
    bool held_ = false;  // a hold waits to flush
};

}  // namespace server
