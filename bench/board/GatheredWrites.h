// The bytes a load caller has for its peer: gathered while a write is under way, then handed
// out together as the next write, so a caller never has two writes in flight and a burst of
// keys goes in one.
#pragma once

#include <string>
#include <string_view>

namespace load {

class GatheredWrites {
public:
    // Adds `bytes`; true when no write is under way, so the caller starts one (next()).
    bool add(std::string_view bytes) {
        outbox_.append(bytes);
        return !writing_;
    }

    // The bytes of the next write, kept until the write after it is handed out; null when
    // nothing waits, and then no write is under way any more.
    const std::string* next() {
        writing_ = !outbox_.empty();
        if (!writing_) return nullptr;
        inflight_.swap(outbox_);
        outbox_.clear();
        return &inflight_;
    }

private:
    std::string outbox_;    // added since the write under way began
    std::string inflight_;  // the write under way
    bool writing_ = false;
};

}  // namespace load
