// The count of door connections without a channel; shared with the places, so a place that
// outlives the gate (a connection still closing when the board stops) gives back harmlessly.
#include "board/door/DoorHelloGate.h"

#include <utility>

namespace server {

struct DoorHelloGate::Place::Count {
    int taken = 0;
    int most = 0;
    std::function<void()> reopened;  // empty once the gate is gone
};

DoorHelloGate::Place& DoorHelloGate::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        release();
        count_ = std::move(other.count_);
    }
    return *this;
}

void DoorHelloGate::Place::release() {
    if (!count_) return;
    const std::shared_ptr<Count> count = std::move(count_);
    const bool wasFull = count->taken-- == count->most;
    if (wasFull && count->reopened) count->reopened();
}

DoorHelloGate::DoorHelloGate(int most, std::function<void()> reopened)
    : count_(std::make_shared<Place::Count>()) {
    count_->most = most;
    count_->reopened = std::move(reopened);
}

DoorHelloGate::~DoorHelloGate() {
    count_->reopened = nullptr;
}

bool DoorHelloGate::full() const {
    return count_->taken >= count_->most;
}

int DoorHelloGate::taken() const {
    return count_->taken;
}

int DoorHelloGate::most() const {
    return count_->most;
}

DoorHelloGate::Place DoorHelloGate::take() {
    ++count_->taken;
    return Place(count_);
}

}  // namespace server
