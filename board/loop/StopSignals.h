// SIGINT and SIGTERM watched on a thread of their own, so that a stop is seen at once however
// much work waits in the board's loop (thousands of hang-ups, each announced to its room): the
// signal is handed to `stop` on the watcher's thread, which only marks the stop and posts it
// to the loop (Switchboard::requestStop). Installed before the listeners open, so that a signal
// that comes before the loop runs is kept for it.
#pragma once

#include "board/loop/Asio.h"

#include <functional>
#include <thread>

namespace server {

class StopSignals {
public:
    // `stop` gets "SIGINT" or "SIGTERM", on the watcher's thread, for the first signal.
    explicit StopSignals(std::function<void(const char* signal)> stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    asio::io_context io_{1};
    asio::signal_set signals_{io_, SIGINT, SIGTERM};
    std::thread thread_;
};

}  // namespace server
