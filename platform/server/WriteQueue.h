// The bytes a connection has for its stream socket: queued while a write is under way, then
// written together, one write at a time, so that output keeps its order and the socket sees few
// large writes. The connection hears when everything is written or a write failed.
#pragma once

#include "platform/server/Asio.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace server {

template <class Stream>
class WriteQueue {
public:
    // Called when all that is queued is written (`error` clear) or a write has failed.
    using Finished = std::function<void(const boost::system::error_code& error)>;

    static constexpr std::size_t KEEP_BUFFER_CAPACITY = 16 * 1024;  // larger buffers go back

    explicit WriteQueue(Stream& stream) : stream_(stream) {}

    void push(std::string_view bytes) { outbox_.append(bytes); }

    // Writes what is queued, unless a write is under way (that one goes on to the new bytes).
    // `owner` is held until the writes end; `finished` runs then.
    void flush(std::shared_ptr<void> owner, Finished finished) {
        if (writing_) return;
        if (outbox_.empty()) {
            finished({});
            return;
        }
        writing_ = true;
        inflight_.swap(outbox_);
        asio::async_write(stream_, asio::buffer(inflight_),
                          [this, owner = std::move(owner), finished = std::move(finished)](
                              const boost::system::error_code& error, std::size_t) mutable {
                              writing_ = false;
                              inflight_.clear();
                              if (inflight_.capacity() > KEEP_BUFFER_CAPACITY) {
                                  inflight_.shrink_to_fit();
                              }
                              if (error) {
                                  finished(error);
                                  return;
                              }
                              flush(std::move(owner), std::move(finished));
                          });
    }

    bool writing() const { return writing_; }
    // Bytes queued or being written.
    std::size_t pending() const { return outbox_.size() + inflight_.size(); }
    // Bytes queued and not yet handed to a write.
    const std::string& queued() const { return outbox_; }
    void clear() { outbox_.clear(); }

private:
    Stream& stream_;
    std::string outbox_;    // queued bytes not yet handed to the socket
    std::string inflight_;  // bytes of the write in progress
    bool writing_ = false;
};

}  // namespace server
