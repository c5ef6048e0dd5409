// The board's event loop is Boost.Asio, so that every transport (telnet here, Boost.Beast for the
// web) runs on one io_context. Board code names it `asio::` through this one alias.
#pragma once

// Boost 1.74's coroutine support uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>

namespace asio = boost::asio;
