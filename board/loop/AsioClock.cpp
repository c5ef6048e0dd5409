// The board's clock: alarms are steady timers of the event loop.
#include "board/loop/AsioClock.h"

namespace server {
namespace {

// The timer's handler may already be queued when the alarm is dropped, so it also checks a
// flag that the alarm clears when it goes.
class AsioAlarm : public Clock::Alarm {
public:
    AsioAlarm(asio::io_context& io, Clock::TimePoint when, std::function<void()> then)
        : timer_(io, when), live_(std::make_shared<bool>(true)) {
        timer_.async_wait(
            [live = live_, then = std::move(then)](const boost::system::error_code& ec) {
                if (!ec && *live) then();
            });
    }
    ~AsioAlarm() override {
        *live_ = false;
        timer_.cancel();
    }

private:
    asio::steady_timer timer_;
    std::shared_ptr<bool> live_;
};

}  // namespace

std::unique_ptr<Clock::Alarm> AsioClock::at(TimePoint when, std::function<void()> then) {
    return std::make_unique<AsioAlarm>(io_, when, std::move(then));
}

}  // namespace server
