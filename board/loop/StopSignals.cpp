// The stop signals' own thread.
#include "board/loop/StopSignals.h"

#include <pthread.h>

#include <csignal>

namespace server {

StopSignals::StopSignals(std::function<void(const char* signal)> stop) {
    signals_.async_wait([stop = std::move(stop)](const boost::system::error_code& ec, int signal) {
        if (!ec) stop(signal == SIGINT ? "SIGINT" : "SIGTERM");
    });
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "bbs-signals");
        io_.run();
    });
}

// The watcher ends with its wait cancelled and its signals given back.
StopSignals::~StopSignals() {
    boost::system::error_code ignored;
    signals_.cancel(ignored);
    io_.stop();
    thread_.join();
}

}  // namespace server
