// One bbsload run: the callers spread over generator threads (each with its own event loop,
// its callers, its talkers and its histogram), seated with a bounded number of logins at once,
// then the talk at the total rate (and, with a storm, more callers logging in meanwhile), and
// the report: logins per second, the latency histogram, the board's CPU and memory.
#pragma once

#include "bench/board/LoadOptions.h"

namespace load {

// Runs the whole load and prints the report; the exit status: 0 when every caller was seated
// and stayed on, 1 otherwise.
int runLoad(const Options& options);

}  // namespace load
