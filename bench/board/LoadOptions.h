// bbsload's options: what to call (address, port, transport), how many callers in how many rooms,
// how fast they talk and log in, and on how many threads and source addresses the generator runs.
// Read from the command line through one table of options.
#pragma once

#include <string>

namespace load {

struct Options {
    std::string address = "127.0.0.1";
    int port = 2323;
    std::string transport = "telnet";  // a name of the link table (LoadLinks.h)
    int callers = 100;                 // seated before the talk begins
    int storm = 0;                     // more callers who log in while the first ones talk
    int rooms = 5;                // callers sit in rooms 0..rooms-1, caller i in room i % rooms
    double talkShare = 0.5;       // share of the first callers that talk
    double rate = 100;            // talk lines per second, all rooms together
    int seconds = 20;             // length of the talk
    int pid = 0;                  // the board's pid, for its CPU and memory; 0: not measured
    std::string prefix = "load";  // user-IDs are PREFIX0001..
    std::string password = "load-password";
    int loginsAtOnce = 32;    // callers logging in at the same time
    int loginTimeout = 900;   // seconds for every caller to be seated
    int threads = 0;          // generator threads; 0: from the cores and transport
    int sources = 1;          // source addresses 127.0.0.1..127.0.0.N, callers spread over them
    std::string summaryFile;  // also append the summary there, one line of key=value
    // door-hub: the callers come through `boards` linked boards, caller i through board
    // i % boards + 1, named PREFIXNN ("load01"), with the key hubKeys/PREFIXNN.key
    // (make_hub_boards.sh makes and registers them).
    std::string hubKeys;
    int boards = 20;
    // A group of telnet callers in the same run and rooms (PREFIX0001.. on telnetPort), whose
    // deliveries are timed apart from the others'; 0: none.
    int telnetGroup = 0;
    int telnetPort = 2323;
    std::string answer;     // the answer to every question of the rooms; empty: none said
    double answerRate = 0;  // answers said per second, all rooms together
};

// Reads the options; false with the reason in `cause` (an unknown option, a value out of its
// bounds, an address off loopback).
bool parseOptions(int argc, char** argv, Options& options, std::string& cause);

// The usage text, one line per option of the table.
std::string usageText();

// The thread count the run uses: the option, or a quarter of the cores between 1 and 8: each
// thread more is one more to wake for the board's sends over loopback, which the board pays for
// (more threads made its cost per delivery and the p99 higher, not lower). SSH callers take
// twice as many, since each decrypts every line and does its own key exchange: with a quarter,
// the generator's handshakes in a login storm showed up in the players' latency.
int generatorThreads(const Options& options);

}  // namespace load
