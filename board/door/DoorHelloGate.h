// The door connections that hold a socket of the board but no channel: accepted, their hello
// not yet in, or refused and on their way out. The door listener takes no more from the door
// socket while `most` of them are open, so door clients that never send a hello cannot use up
// the board's descriptors; further doors wait in the socket's backlog (their descriptors are
// their own) and are taken as places come free. Used on the event loop only.
#pragma once

#include <functional>
#include <memory>

namespace server {

class DoorHelloGate {
public:
    // One connection's place, given back when released or destroyed (at most once).
    class Place {
    public:
        Place() = default;
        Place(Place&& other) noexcept = default;
        Place& operator=(Place&& other) noexcept;
        ~Place() { release(); }
        void release();

    private:
        friend class DoorHelloGate;
        struct Count;
        explicit Place(std::shared_ptr<Count> count) : count_(std::move(count)) {}
        std::shared_ptr<Count> count_;
    };

    // `reopened` runs when a place comes free while all were taken.
    DoorHelloGate(int most, std::function<void()> reopened);
    ~DoorHelloGate();  // places still held then give back nothing
    DoorHelloGate(const DoorHelloGate&) = delete;
    DoorHelloGate& operator=(const DoorHelloGate&) = delete;

    bool full() const;
    int taken() const;
    int most() const;
    // A place; only while not full().
    Place take();

private:
    std::shared_ptr<Place::Count> count_;
};

}  // namespace server
