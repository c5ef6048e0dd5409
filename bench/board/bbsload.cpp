// bbsload: a load generator for a running bbshost. Opens many callers over loopback (telnet,
// SSH or the web port's WebSocket) on several threads, logs them in with accounts made
// beforehand (make_load_board.sh), seats them in rooms and has a share of them talk at a fixed
// total rate, optionally while more callers log in. Reports the login rate, the delivery
// latency of each talk line to every other caller of its room as a histogram, and the board's
// CPU (by thread) and memory. The same load over IRC (--irc) measures an IRC server beside the
// board (bench/irc/side_by_side.py). See `bbsload --help`.
#include "bench/board/LoadOptions.h"
#include "bench/board/LoadRun.h"

#include <libssh/libssh.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(load::usageText().c_str(), stdout);
        return 0;
    }
    load::Options options;
    std::string cause;
    if (!load::parseOptions(argc, argv, options, cause)) {
        std::fprintf(stderr, "bbsload: %s\n%s", cause.c_str(), load::usageText().c_str());
        return 2;
    }
    ssh_init();  // before any thread: libssh's global state
    const int status = load::runLoad(options);
    ssh_finalize();
    return status;
}
