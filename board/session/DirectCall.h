// A call whose caller is known before it begins (a door caller, vouched for by the board that
// sent it): logged on at once with these keys, no login dialogue and no board menu, straight
// into a module; leaving the module ends the call, and so does the end of its time.
#pragma once

#include "board/session/Charset.h"

#include <chrono>
#include <string>
#include <vector>

namespace server {

struct DirectCall {
    std::string userId;             // as the modules see and score it
    std::vector<std::string> keys;  // usually none
    int module = 0;                 // the module the caller goes into, 0-based
    Charset charset = Charset::Cp437;
    std::chrono::seconds timeLeft{0};  // 0: no limit of its own (the idle logoff still holds)
    std::string origin;                // for the log: who vouched for the caller
};

}  // namespace server
