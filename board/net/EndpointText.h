// A TCP endpoint as the board's log lines and messages show it.
#pragma once

#include "board/loop/Asio.h"

#include <string>

namespace server {

// "127.0.0.1:2323", "[::1]:2323".
std::string endpointText(const asio::ip::tcp::endpoint& endpoint);

}  // namespace server
