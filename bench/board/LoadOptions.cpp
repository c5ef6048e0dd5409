// The option table of bbsload: each option with its value's name, its help and its setter, the
// bounds checked as it is read.
#include "bench/board/LoadOptions.h"

#include "bench/board/LoadLinks.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <thread>

namespace load {
namespace {

// Turns the command line into Options through one table whose rows pair an option name with a
// setter that parses, checks and stores its value. parseOptions looks up each word, calls the
// row's setter, and afterwards checks the rules that span several options. usageText prints from
// the same rows, so a new row brings its own help line. Setters write straight into the caller's
// Options, which may therefore be partly changed when parsing fails.
constexpr int MAX_CALLERS = 60000;  // beyond the descriptors one process may hold here

// The whole text must be one number: from_chars stops at the first foreign character, so "12x"
// fails on `end`, and empty or overflowing text fails on `error`. `value` is written only on
// success.
bool readInt(const std::string& text, int low, int high, int& value) {
    int read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size() || read < low || read > high)
        return false;
    value = read;
    return true;
}

// stod throws on text without a number and on overflow, which counts as a refusal here like any
// other bad value.
bool readNumber(const std::string& text, double low, double high, double& value) {
    try {
        size_t used = 0;
        const double read = std::stod(text, &used);
        // The range test is written as a negated "inside" so that NaN, for which both comparisons
        // are false, is refused too.
        if (used != text.size() || !(read >= low && read <= high)) return false;
        value = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

using Setter = std::function<bool(Options&, const std::string&)>;

// The member pointer and the bounds are captured by value, since the setter lives on in the table
// long after this call.
Setter intIn(int Options::*field, int low, int high) {
    return [=](Options& o, const std::string& v) { return readInt(v, low, high, o.*field); };
}

Setter numberIn(double Options::*field, double low, double high) {
    return [=](Options& o, const std::string& v) { return readNumber(v, low, high, o.*field); };
}

Setter text(std::string Options::*field) {
    return [=](Options& o, const std::string& v) {
        // Stored before it is checked: an empty text is refused, but the field has already been
        // overwritten.
        o.*field = v;
        return !v.empty();
    };
}

Setter transportName() {
    return [](Options& o, const std::string& v) {
        o.transport = v;
        // Run's constructor dereferences findLink's result unchecked, so a name outside the link
        // table has to be refused here.
        return findLink(v) != nullptr;
    };
}

// A flag that stands for --transport NAME.
Setter transportFlag(const char* name) {
    // Captures the pointer, not a copy of the text, so `name` must outlive the table; string
    // literals do.
    return [name](Options& o, const std::string&) {
        o.transport = name;
        return true;
    };
}

struct OptionSpec {
    const char* name;
    const char* value;  // null: a flag without a value
    const char* help;
    Setter set;
};

// The defaults in the help texts are plain words: the real ones are the initializers in Options,
// and both must change together. The lower bound of 1 for rooms, boards and sources matters beyond
// sense, as the run uses them as divisors. At most 10 rooms matches the links' room range 0..9.
const OptionSpec OPTION_TABLE[] = {
    {"--address", "A", "the board's loopback address (127.0.0.1)", text(&Options::address)},
    {"--port", "P", "the port of the transport (2323)", intIn(&Options::port, 1, 65535)},
    {"--transport", "NAME", "telnet, ssh, door-hub, web, or irc for an IRC server (telnet)",
     transportName()},
    {"--ssh", nullptr, "the same as --transport ssh", transportFlag("ssh")},
    {"--web", nullptr, "the same as --transport web", transportFlag("web")},
    {"--irc", nullptr, "the same as --transport irc", transportFlag("irc")},
    {"--callers", "N", "callers seated before the talk (100)",
     intIn(&Options::callers, 1, MAX_CALLERS)},
    {"--storm", "M", "more callers who log in while the first ones talk (0)",
     intIn(&Options::storm, 0, MAX_CALLERS)},
    {"--rooms", "R", "rooms 0..R-1, caller i in room i % R (5)", intIn(&Options::rooms, 1, 10)},
    {"--talk-share", "F", "share of the first callers that talk (0.5)",
     numberIn(&Options::talkShare, 0.0001, 1)},
    {"--rate", "L", "talk lines per second, all rooms together (100)",
     numberIn(&Options::rate, 0.1, 100000)},
    {"--seconds", "S", "length of the talk (20)", intIn(&Options::seconds, 1, 3600)},
    {"--pid", "PID", "the board's (or IRC server's) process, for its CPU and memory",
     intIn(&Options::pid, 1, 1 << 30)},
    {"--prefix", "TEXT", "user-IDs are TEXT0001, TEXT0002, ... (load)", text(&Options::prefix)},
    {"--password", "PW", "the password of every caller (load-password)", text(&Options::password)},
    {"--logins-at-once", "K", "callers logging in at the same time (32)",
     intIn(&Options::loginsAtOnce, 1, 10000)},
    {"--login-timeout", "S", "seconds for every caller to be seated (900)",
     intIn(&Options::loginTimeout, 1, 86400)},
    {"--threads", "T", "generator threads (a quarter of the cores, twice that for ssh; 1 to 8)",
     intIn(&Options::threads, 1, 64)},
    {"--sources", "N", "call from 127.0.0.1 .. 127.0.0.N in turn (1)",
     intIn(&Options::sources, 1, 254)},
    {"--summary", "FILE", "append the summary to FILE as one line of key=value",
     text(&Options::summaryFile)},
    {"--hub-keys", "DIR", "door-hub: the boards' keys DIR/PREFIXNN.key (make_hub_boards.sh)",
     text(&Options::hubKeys)},
    {"--boards", "B", "door-hub: callers come through boards PREFIX01..PREFIXB (20)",
     intIn(&Options::boards, 1, 99)},
    {"--telnet-group", "N", "N telnet callers more, PREFIX0001.., timed apart (0)",
     intIn(&Options::telnetGroup, 0, MAX_CALLERS)},
    {"--telnet-port", "P", "the telnet port of the telnet group (2323)",
     intIn(&Options::telnetPort, 1, 65535)},
    {"--answer", "WORD",
     "the answer to every question (a board of make_load_board.sh with ANSWER=WORD)",
     text(&Options::answer)},
    {"--answer-rate", "A",
     "the answer said A times a second by the talkers in turn; each award timed (0)",
     numberIn(&Options::answerRate, 0, 10000)},
};

const OptionSpec* findOption(const std::string& name) {
    for (const OptionSpec& spec : OPTION_TABLE) {
        if (name == spec.name) return &spec;
    }
    return nullptr;
}

}  // namespace

// Options are applied from left to right, so of a repeated option the last one counts, and --ssh
// after --transport web gives ssh.
bool parseOptions(int argc, char** argv, Options& options, std::string& cause) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const OptionSpec* spec = findOption(word);
        if (spec == nullptr) {
            cause = "unknown option " + word;
            return false;
        }
        std::string value;
        if (spec->value != nullptr) {
            if (i + 1 >= argc) {
                cause = word + " needs " + spec->value;
                return false;
            }
            // The following word is taken as the value whatever it looks like, and the extra step
            // of `i` keeps it from being read as an option.
            value = argv[++i];
        }
        if (!spec->set(options, value)) {
            cause =
                word + (value.empty() ? "" : " " + value) + ": not allowed (" + spec->help + ")";
            return false;
        }
    }
    // The checks from here on wait until all words are read, because options may come in any
    // order.
    const bool loopback = options.address.starts_with("127.") || options.address == "::1";
    if (!loopback) {
        cause = "bbsload calls loopback boards only";
        return false;
    }
    // Each count alone may reach the maximum, so 40000 callers with 30000 storm callers pass their
    // setters and are refused only here.
    if (options.callers + options.storm > MAX_CALLERS) {
        cause = "at most " + std::to_string(MAX_CALLERS) + " callers and storm callers together";
        return false;
    }
    if (options.transport == "door-hub" && options.hubKeys.empty()) {
        cause = "door-hub callers need --hub-keys DIR";
        return false;
    }
    // The spread source addresses are IPv4 loopback ones, and a socket bound to one of them could
    // not call ::1.
    if (options.sources > 1 && options.address != "127.0.0.1") {
        cause = "--sources spreads callers over 127.0.0.x: call 127.0.0.1";
        return false;
    }
    if (options.answerRate > 0 && options.answer.empty()) {
        cause = "--answer-rate needs the --answer to say";
        return false;
    }
    return true;
}

std::string usageText() {
    std::string usage =
        "usage: bbsload [OPTION VALUE]...\n"
        "Calls a loopback board with many callers, logs them in as PREFIX0001.. (make them with\n"
        "bench/board/make_load_board.sh), seats them in rooms, has a share of them talk at a\n"
        "fixed total rate (and, with --answer, the answer to the rooms' questions), and reports\n"
        "the delivery latency, the awards' latency, the login rate and the board's CPU and\n"
        "memory. With --irc it calls an IRC server instead: nicks PREFIX0001.., one channel\n"
        "#roomN per room, the talk as PRIVMSGs (bench/irc/side_by_side.py).\n";
    for (const OptionSpec& spec : OPTION_TABLE) {
        std::string left = std::string("  ") + spec.name;
        if (spec.value != nullptr) left += std::string(" ") + spec.value;
        // Pads the left side to 24 columns, or to one space past its end if it is longer: "
        // --port P" has 10 characters and gets 14 spaces.
        left.resize(std::max<size_t>(left.size() + 1, 24), ' ');
        usage += left + spec.help + "\n";
    }
    return usage;
}

// An explicit --threads wins. Otherwise 16 cores give 4 threads, or 8 for ssh and door-hub; 2
// cores give a quarter of 0, which the clamp raises to 1. The same happens when
// hardware_concurrency reports 0 for an unknown count.
int generatorThreads(const Options& options) {
    if (options.threads > 0) return options.threads;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int quarter = cores / 4;
    const bool ssh = options.transport == "ssh" || options.transport == "door-hub";
    return std::clamp(ssh ? 2 * quarter : quarter, 1, 8);
}

}  // namespace load
