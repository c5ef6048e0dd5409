// The board's configuration: one table of settings (key, field, bounds, help) from which the
// file is both checked on load and written, commented, by `bbshost init`.
#include "board/BoardConfig.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <variant>

#include <toml++/toml.h>

namespace server {
namespace {

using Field = std::variant<int BoardConfig::*, std::size_t BoardConfig::*, bool BoardConfig::*,
                           std::string BoardConfig::*, std::vector<std::string> BoardConfig::*>;

// A check of a text value beyond its type: true when acceptable, else false with `why`.
using TextCheck = bool (*)(const std::string& value, std::string& why);

// One row drives reading and writing. `field` is a pointer to a member, so the table holds no
// values itself and the same row works on any BoardConfig. Which alternative the variant holds
// decides how applySetting reads the TOML value and how shownValue prints it.
struct Setting {
    const char* key;
    Field field;
    // Both bounds are inclusive. For a bool row they are never consulted, since applySetting takes
    // true or false before any bound is looked at.
    int64_t min;  // numbers: the bounds; texts: length bounds; lists: entry count bounds
    int64_t max;
    TextCheck check;   // texts and list entries; null when any text within the bounds will do
    const char* help;  // comment lines for the written file, '\n' between lines
};

// Works byte by byte. Every byte of a multi-byte UTF-8 character is 128 or higher, so a name with
// an accented letter is refused, as are tabs and line breaks. An empty text passes; where that
// matters, the row's minimum length has to refuse it.
bool printableText(const std::string& value, std::string& why) {
    for (unsigned char c : value) {
        if (c < 32 || c > 126) {
            why = "must hold printable characters only";
            return false;
        }
    }
    return true;
}

// Accepts only what numericAddress can parse, so "localhost" is refused and no name lookup happens
// while a configuration loads.
bool addressText(const std::string& value, std::string& why) {
    if (numericAddress(value)) return true;
    why = "must be a numeric IPv4 or IPv6 address such as 127.0.0.1, 0.0.0.0 or ::";
    return false;
}

// The comparison is exact, so "UTF-8" in capitals is refused.
bool charsetText(const std::string& value, std::string& why) {
    if (value == "utf-8" || value == "cp437") return true;
    why = "must be \"utf-8\" or \"cp437\"";
    return false;
}

// Empty stands for "no address given", which is why the row using this check has a minimum length
// of 0. `why` is filled only when the text is neither empty nor numeric.
bool optionalAddressText(const std::string& value, std::string& why) {
    return value.empty() || addressText(value, why);
}

// An origin as a browser sends it: scheme, "://", host and optional port, no path.
bool originText(const std::string& value, std::string& why) {
    const size_t scheme = value.find("://");
    const bool schemeKnown = value.starts_with("http://") || value.starts_with("https://");
    // The npos case must be caught before the addition: npos + 3 wraps round to 2, and substr
    // would then cut at a meaningless place or throw on a very short text.
    const std::string rest = scheme == std::string::npos ? "" : value.substr(scheme + 3);
    if (schemeKnown && !rest.empty() && rest.find_first_of("/?# ") == std::string::npos &&
        printableText(value, why))
        return true;
    why = "must list origins such as \"https://board.example.org\" (scheme and host, no path)";
    return false;
}

// A name the board is reached by, as a Host header gives it without its port: a DNS name or a
// numeric address (an IPv6 one without brackets).
bool hostNameText(const std::string& value, std::string& why) {
    // The colon is not in the accepted set, so "quiz.example.org:8023" fails here and then in
    // numericAddress too, while "::1" fails here but passes there. An empty text would count as a
    // name; applySetting turns away empty list entries before it calls the check.
    const bool dnsName = value.size() <= 253 && value.find_first_not_of(
                                                    "abcdefghijklmnopqrstuvwxyz"
                                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "0123456789.-_") == std::string::npos;
    if (dnsName || numericAddress(value)) return true;
    why = "must list host names such as \"quiz.example.org\" (no scheme, no port)";
    return false;
}

bool fileNameText(const std::string& value, std::string& why) {
    if (value.find('\0') == std::string::npos) return true;
    why = "must not hold a NUL character";
    return false;
}

// Row order is the order of the written file. A new setting needs just its field in BoardConfig
// and a row here: parsing, checking and writing all follow from the table. Keys must be unique,
// because findSetting returns the first match. Each default in BoardConfig has to lie within its
// row's bounds, since defaultBoardConfigText writes defaults unchecked and a later load would
// refuse the file.
const Setting SETTINGS[] = {
    {"boardName", &BoardConfig::boardName, 1, 40, printableText,
     "The board's name, shown to callers when they connect."},
    {"listenAddress", &BoardConfig::listenAddress, 2, 45, addressText,
     "The address to listen on. 127.0.0.1 serves this machine only; 0.0.0.0 (or ::)\n"
     "opens the board to the network. Numeric addresses only."},
    {"port", &BoardConfig::port, 1, 65535, nullptr, "The TCP port callers telnet to."},
    {"channels", &BoardConfig::channels, 1, MAX_CHANNELS, nullptr,
     "How many callers may be on at once; one more hears that all lines are busy. Each\n"
     "holds a file descriptor: the board does not start when the limit of open files\n"
     "(ulimit -n) is too low for the channels."},
    {"loginChannelsPercent", &BoardConfig::loginChannelsPercent, 10, 100, nullptr,
     "The share of the channels, in percent, that callers who have not logged on yet\n"
     "may hold together; the other lines stay for callers who have logged on."},
    {"idleMinutes", &BoardConfig::idleMinutes, 1, 1440, nullptr,
     "A caller who sends nothing for this many minutes is logged off."},
    {"loginSeconds", &BoardConfig::loginSeconds, 5, 3600, nullptr,
     "A caller who has not logged on (or signed up) this many seconds after connecting\n"
     "is disconnected, so idle login prompts cannot hold the channels."},
    {"busyLoginSeconds", &BoardConfig::busyLoginSeconds, 5, 3600, nullptr,
     "When a new caller finds no line for logging in, the caller who has waited longest\n"
     "without logging on, if connected this many seconds ago, gives up the line. A\n"
     "line is first taken from the address that holds the most lines not logged on."},
    {"signupEnabled", &BoardConfig::signupEnabled, 0, 1, nullptr,
     "Whether new callers may make their own account (false: the sysop adds accounts\n"
     "with `bbshost user add`)."},
    {"signupsPerAddressPerHour", &BoardConfig::signupsPerAddressPerHour, 1, 1000, nullptr,
     "How many accounts callers from one address may make within an hour."},
    {"signupsPerMinute", &BoardConfig::signupsPerMinute, 1, 1000, nullptr,
     "How many accounts all callers together may make within a minute."},
    {"maxConnectionsPerAddress", &BoardConfig::maxConnectionsPerAddress, 1, MAX_CHANNELS, nullptr,
     "How many connections one network address may hold at once."},
    {"failedLoginsPerAddress", &BoardConfig::failedLoginsPerAddress, 1, 100, nullptr,
     "Failed logins from one address within failedLoginWindowSeconds before that\n"
     "address is refused for throttleSeconds."},
    {"failedLoginsPerAccount", &BoardConfig::failedLoginsPerAccount, 1, 1000, nullptr,
     "Failed logins on one user-ID, from any address, within failedLoginWindowSeconds\n"
     "before its password checks are slowed for throttleSeconds: they run one at a time,\n"
     "each slowLoginSeconds after the one before. A right password still logs on after\n"
     "its wait."},
    {"failedLoginWindowSeconds", &BoardConfig::failedLoginWindowSeconds, 1, 86400, nullptr,
     "The window, in seconds, over which failed logins are counted."},
    {"throttleSeconds", &BoardConfig::throttleSeconds, 1, 86400, nullptr,
     "How long, in seconds, a throttled address is refused (and a user-ID slowed)."},
    {"slowLoginSeconds", &BoardConfig::slowLoginSeconds, 1, 300, nullptr,
     "How long, in seconds, each password check of a slowed user-ID waits after the one\n"
     "before it."},
    {"maxPendingOutputBytes", &BoardConfig::maxPendingOutputBytes, 4096, 64 * 1024 * 1024, nullptr,
     "A caller whose unsent output grows past this many bytes is disconnected,\n"
     "so one slow line never holds up the others."},
    {"inputLinesPerSecond", &BoardConfig::inputLinesPerSecond, 0, 1000, nullptr,
     "How many of one caller's input lines the board serves a second; lines typed\n"
     "faster wait their turn (typing is still echoed at once), so one caller's flood\n"
     "slows that caller alone. 0 serves every line at once."},
    {"inputLineBurst", &BoardConfig::inputLineBurst, 1, 1000, nullptr,
     "How many lines a caller who has paused may send at once (a paste) before the\n"
     "pace of inputLinesPerSecond holds the rest."},
    {"negotiationWaitMs", &BoardConfig::negotiationWaitMs, 0, 10000, nullptr,
     "How long, in milliseconds, to wait for the caller's telnet replies before the\n"
     "first prompt; input typed meanwhile is kept."},
    {"ioThreads", &BoardConfig::ioThreads, 0, 64, nullptr,
     "Threads that read and write the callers' connections beside the board's one game\n"
     "thread; 0 takes half the cores (1 to 8)."},
    {"coalesceMilliseconds", &BoardConfig::coalesceMilliseconds, 0, 50, nullptr,
     "A telnet or SSH connection that wrote to its caller less than this many\n"
     "milliseconds ago holds further output until they have passed and then sends all of\n"
     "it in one write; a connection that was quiet sends at once, and echo, prompts and\n"
     "answers to the caller are never held. 0 (the default) sends each turn's output at\n"
     "once: over loopback, gathering saved no CPU at up to 200 lines a second to each\n"
     "caller, and 5 ms or more cost CPU and latency."},
    {"passwordWorkers", &BoardConfig::passwordWorkers, 0, 256, nullptr,
     "Threads that check and hash passwords (Argon2id, 64 MiB and about a tenth of a\n"
     "second of a core each), at a lower priority than the game; 0 takes one per core.\n"
     "Logins per second grow with them, up to about ten per core."},
    {"passwordMemoryMiB", &BoardConfig::passwordMemoryMiB, 64, 65536, nullptr,
     "The most memory, in MiB, that password checks running at once may take; each\n"
     "takes 64, so this bounds passwordWorkers too."},
    {"modules", &BoardConfig::modules, 1, 16, fileNameText,
     "The module files to load, in the order of the board menu. A relative path is\n"
     "taken from the data directory."},
    {"accountsFile", &BoardConfig::accountsFile, 1, 4096, fileNameText,
     "The account database, relative to the data directory unless absolute."},
    {"defaultCharset", &BoardConfig::defaultCharset, 1, 16, charsetText,
     "The character set of a caller's terminal until the terminal type or the caller\n"
     "says otherwise: \"utf-8\" or \"cp437\"."},
    {"sshEnabled", &BoardConfig::sshEnabled, 0, 1, nullptr,
     "Whether callers may also reach the board over SSH (`ssh -p 2222 new@localhost`),\n"
     "with the same accounts. A configuration without this line has SSH off."},
    {"sshListenAddress", &BoardConfig::sshListenAddress, 2, 45, addressText,
     "The address SSH listens on, like listenAddress. Numeric addresses only."},
    {"sshPort", &BoardConfig::sshPort, 1, 65535, nullptr, "The TCP port callers ssh to."},
    {"webEnabled", &BoardConfig::webEnabled, 0, 1, nullptr,
     "Whether the board serves its web pages: a terminal in the browser at / and the\n"
     "board page at /board (off when this line is missing)."},
    {"webListenAddress", &BoardConfig::webListenAddress, 2, 45, addressText,
     "The address of the web listener; numeric, as listenAddress."},
    {"webPort", &BoardConfig::webPort, 1, 65535, nullptr,
     "The TCP port of the web listener (open http://localhost:8023)."},
    {"webAllowedOrigins", &BoardConfig::webAllowedOrigins, 0, 16, originText,
     "Web pages that may open the terminal besides the board's own, as origins:\n"
     "[\"https://board.example.org\"] when a reverse proxy serves the board there."},
    {"webHostNames", &BoardConfig::webHostNames, 0, 16, hostNameText,
     "The names the board is reached by in a browser, besides localhost and the address\n"
     "it was reached at (the hosts of webAllowedOrigins count too): a request for any\n"
     "other name (Host) is refused, so a page on a name that merely points at the board\n"
     "cannot use it. [\"quiz.example.org\"] for a board on the network under that name."},
    {"webHideUserIds", &BoardConfig::webHideUserIds, 0, 1, nullptr,
     "Whether the board page leaves out the user-IDs of callers and best players."},
    {"webTrustedProxy", &BoardConfig::webTrustedProxy, 0, 45, optionalAddressText,
     "The numeric address of a reverse proxy in front of the web listener; only for\n"
     "connections from it is the caller's address taken from X-Forwarded-For."},
    {"doorSysopLevel", &BoardConfig::doorSysopLevel, 0, 65535, nullptr,
     "A caller that another board sends through `bbshost door` with a security level of\n"
     "at least this gets the sysop key and every room key, as the sysop account has.\n"
     "0: no door caller does, whatever its drop file says. See docs/door.md."},
    {"rloginEnabled", &BoardConfig::rloginEnabled, 0, 1, nullptr,
     "Whether boards linked to this one (bbshost board add ... --rlogin-address) may dial\n"
     "in by rlogin. rlogin is cleartext: serve it on a private network or through a\n"
     "tunnel only. Off when this line is missing. See docs/door.md, \"Running a hub\"."},
    {"rloginListenAddress", &BoardConfig::rloginListenAddress, 2, 45, addressText,
     "The address the rlogin port listens on; numeric, as listenAddress."},
    {"rloginPort", &BoardConfig::rloginPort, 1, 65535, nullptr,
     "The TCP port linked boards dial by rlogin."},
};

// Builds the start of an error message, such as "board.toml:12: port: ", to which the caller
// appends the reason.
std::string where(const std::string& origin, const toml::node& node, const char* key) {
    std::ostringstream text;
    text << origin;
    // toml++ counts lines from 1, so 0 means that the node has no known position and the number is
    // left out.
    if (node.source().begin.line > 0) text << ":" << node.source().begin.line;
    text << ": " << key << ": ";
    return text.str();
}

// The length is tested first, so `check` only ever sees a text within the row's bounds. The length
// is size(), a count of bytes. A board name of 41 bytes gives "must be 1 to 40 characters long".
bool checkText(const Setting& setting, const std::string& value, std::string& why) {
    // The cast brings the unsigned size to the signed type of the bounds, so both sides compare as
    // plain signed numbers.
    if (static_cast<int64_t>(value.size()) < setting.min ||
        static_cast<int64_t>(value.size()) > setting.max) {
        why = "must be " + std::to_string(setting.min) + " to " + std::to_string(setting.max) +
              " characters long";
        return false;
    }
    return setting.check == nullptr || setting.check(value, why);
}

// Takes one value into `config`; false with `why` when it has the wrong type or is out of bounds.
bool applySetting(const Setting& setting, const toml::node& node, BoardConfig& config,
                  std::string& why) {
    // Shared by the int and the std::size_t fields; the `auto` member pointer lets one body serve
    // both. The field is written only after the type and bounds tests, so a refused number leaves
    // it as it was.
    auto number = [&](auto BoardConfig::*field) {
        // value_exact does not convert: `port = 23.0` or `port = "23"` yields nothing here and is
        // reported as not a whole number.
        auto value = node.value_exact<int64_t>();
        if (!value) {
            why = "must be a whole number";
            return false;
        }
        // Compared as 64-bit values before the cast below, so a huge number is refused instead of
        // being cut down to one that looks valid. As no row has a minimum below 0, a negative
        // number cannot reach a std::size_t field and turn into an enormous one. `port = 70000`
        // gives "must be 1 to 65535 (is 70000)".
        if (*value < setting.min || *value > setting.max) {
            why = "must be " + std::to_string(setting.min) + " to " + std::to_string(setting.max) +
                  " (is " + std::to_string(*value) + ")";
            return false;
        }
        using Target = std::remove_reference_t<decltype(config.*field)>;
        config.*field = static_cast<Target>(*value);
        return true;
    };
    // The visit calls the lambda with the member pointer the row holds. The branches must be `if
    // constexpr`: each is compiled only for its own field type, and assigning a text to a bool
    // field, for example, would not compile.
    return std::visit(
        [&](auto field) -> bool {
            using Type = std::remove_reference_t<decltype(config.*field)>;
            if constexpr (std::is_same_v<Type, bool>) {
                auto value = node.value_exact<bool>();
                if (!value) {
                    why = "must be true or false";
                    return false;
                }
                config.*field = *value;
                return true;
            } else if constexpr (std::is_same_v<Type, std::string>) {
                auto value = node.value_exact<std::string>();
                if (!value) {
                    why = "must be a text in quotes";
                    return false;
                }
                // checkText has already set `why` when it returns false, so nothing needs adding
                // here.
                if (!checkText(setting, *value, why)) return false;
                config.*field = *value;
                return true;
            } else if constexpr (std::is_same_v<Type, std::vector<std::string>>) {
                const toml::array* array = node.as_array();
                if (array == nullptr) {
                    why = "must be a list of texts, such as [\"QZMOOT.so\"]";
                    return false;
                }
                // For a list the bounds count entries, not the length of each. `modules = []` is
                // refused because its minimum is 1, while `webAllowedOrigins = []` is fine with a
                // minimum of 0.
                if (static_cast<int64_t>(array->size()) < setting.min ||
                    static_cast<int64_t>(array->size()) > setting.max) {
                    why = "must list " + std::to_string(setting.min) + " to " +
                          std::to_string(setting.max) + " entries";
                    return false;
                }
                // Entries gather in a local list and are moved into the field only once all have
                // passed, so a bad third entry does not leave the field holding the first two.
                std::vector<std::string> values;
                for (const toml::node& entry : *array) {
                    auto value = entry.value_exact<std::string>();
                    if (!value) {
                        why = "must list texts in quotes";
                        return false;
                    }
                    // Holds for every list setting, whatever its check, and comes before the check
                    // so that the checks need not deal with an empty entry.
                    if (value->empty()) {
                        why = "must not list an empty name";
                        return false;
                    }
                    // Calls the check directly and not through checkText, which would take the
                    // list's entry count bounds for text lengths.
                    if (setting.check != nullptr && !setting.check(*value, why)) return false;
                    values.push_back(*value);
                }
                config.*field = std::move(values);
                return true;
            } else {
                // Only int and std::size_t fields are left at this point.
                return number(field);
            }
        },
        setting.field);
}

// A linear search; keys must match exactly, including case. The pointer returned leads into the
// static table, so it stays valid and must not be freed. Null means that there is no such setting.
const Setting* findSetting(std::string_view key) {
    for (const Setting& setting : SETTINGS) {
        // With a string_view on the left this compares the characters, not the two pointers.
        if (key == setting.key) return &setting;
    }
    return nullptr;
}

// A TOML basic string: quotes and backslashes escaped, control characters as \uXXXX.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 128 up would be negative and would fall under the `<
        // 32` test below. As unsigned values they go to the last branch and are copied unchanged,
        // which keeps UTF-8 text intact.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte == 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The counterpart of applySetting: for each field type it gives the TOML form that applySetting
// reads back, so a written file can be loaded again.
std::string shownValue(const Setting& setting, const BoardConfig& config) {
    return std::visit(
        [&](auto field) -> std::string {
            // This is a reference to const, so the type has to be stripped of both before it can
            // be compared with the plain types below.
            const auto& value = config.*field;
            using Type = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Type, bool>) {
                return value ? "true" : "false";
            } else if constexpr (std::is_same_v<Type, std::string>) {
                return quoted(value);
            } else if constexpr (std::is_same_v<Type, std::vector<std::string>>) {
                std::string out = "[";
                // The separator goes before every entry except the first, giving ["a", "b"]; an
                // empty list gives [].
                for (size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + quoted(value[i]);
                return out + "]";
            } else {
                return std::to_string(value);
            }
        },
        setting.field);
}

}  // namespace

// Changes only the settings the text names, so the caller passes in a `config` that already holds
// the defaults. It stops at the first error, and settings taken before that one stay changed: on
// false, `config` is not to be used. Empty text is valid and changes nothing.
bool parseBoardConfig(const std::string& text, const std::string& origin, BoardConfig& config,
                      std::string& cause) {
    toml::table table;
    // toml::parse reports malformed text by throwing, and a key defined twice counts as malformed.
    // The catch turns that into the same "origin:line: reason" form as the other errors, so
    // callers need only look at the result and `cause`.
    try {
        table = toml::parse(text, origin);
    } catch (const toml::parse_error& error) {
        cause = origin + ":" + std::to_string(error.source().begin.line) + ": " +
                std::string(error.description());
        return false;
    }
    // A toml::table iterates in key order, not file order, so with several mistakes the one
    // reported is the first by key. Only top-level names are looked up: a section such as [web]
    // arrives as one node named "web" and ends as an unknown setting.
    for (const auto& [key, node] : table) {
        const Setting* setting = findSetting(key.str());
        if (setting == nullptr) {
            // key.str() is a view, while `where` wants a C string, hence the temporary
            // std::string; it lives until the whole expression has been evaluated.
            cause = where(origin, node, std::string(key.str()).c_str()) +
                    "unknown setting (see docs/operations.md for the list)";
            return false;
        }
        std::string why;
        if (!applySetting(*setting, node, config, why)) {
            cause = where(origin, node, setting->key) + why;
            return false;
        }
    }
    return true;
}

// Reads the file whole and hands it to parseBoardConfig with the path as origin, so messages begin
// with the file's name. What is said there about `config` after a failure holds here too.
bool loadBoardConfig(const std::string& path, BoardConfig& config, std::string& cause) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        cause = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // With an empty file this inserts nothing and sets the stream's fail flag, but str() still
    // gives an empty text, which parses as a configuration with no settings.
    text << file.rdbuf();
    return parseBoardConfig(text.str(), path, config, cause);
}

// inet_pton returns 1 only for a complete, valid address and never looks up names. The parsed
// bytes are thrown away; 16 are enough for IPv6, and IPv4 uses 4 of them.
bool numericAddress(const std::string& address) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, address.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, address.c_str(), buffer) == 1;
}

namespace {

// "ADDR:PORT", "[V6]:PORT" or a bare "PORT" (the address then stays as it is) into `address`
// and `port`; false with `why`.
bool parseListenText(const std::string& text, std::string& address, int& port, std::string& why) {
    // Without a bracket or a colon the whole text is the port, and `address` keeps what the caller
    // put in it.
    std::string portText = text;
    if (!text.empty() && text.front() == '[') {
        // In "[::1]:2323" the "]:" is at 4, so the address is the 3 characters from 1, "::1", and
        // the port starts at 6. "[::1]" without a port has no "]:" and is refused.
        size_t close = text.find("]:");
        if (close == std::string::npos) {
            why = "an IPv6 address goes in brackets with a port: [::1]:2323";
            return false;
        }
        address = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (size_t colon = text.rfind(':'); colon != std::string::npos) {
        if (text.find(':') != colon) {
            why = "an IPv6 address goes in brackets with a port: [::1]:2323";
            return false;
        }
        address = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port < 0 ||
        port > 65535) {
        why = "the port must be a number from 0 (any free port) to 65535";
        return false;
    }
    // Tested for a bare port too, so the address already in the configuration must be numeric as
    // well. ":2323" leaves an empty address and fails here.
    if (!numericAddress(address)) {
        why = "the address must be numeric, such as 127.0.0.1 or 0.0.0.0";
        return false;
    }
    return true;
}

}  // namespace

// Port 0 is accepted here, though the `port` row in the table starts at 1: an option may ask for
// any free port, a configuration file may not.
bool applyListenOption(const std::string& text, BoardConfig& config, std::string& why) {
    // Parsing works on copies because parseListenText may have written the address or the port
    // before it finds a fault; `config` changes only after success. Starting from the current
    // address is what lets a bare "2323" change the port alone.
    std::string address = config.listenAddress;
    int port = 0;
    if (!parseListenText(text, address, port, why)) return false;
    config.listenAddress = address;
    config.port = port;
    return true;
}

// Giving this option also switches the web listener on, even if the file has it off. A text that
// does not parse leaves webEnabled, address and port untouched.
bool applyWebOption(const std::string& text, BoardConfig& config, std::string& why) {
    std::string address = config.webListenAddress;
    int port = 0;
    if (!parseListenText(text, address, port, why)) return false;
    config.webEnabled = true;
    config.webListenAddress = address;
    config.webPort = port;
    return true;
}

// Works as applyWebOption does, for the rlogin listener: a bare port keeps rloginListenAddress,
// and the listener is switched on only when the text is good.
bool applyRloginOption(const std::string& text, BoardConfig& config, std::string& why) {
    std::string address = config.rloginListenAddress;
    int port = 0;
    if (!parseListenText(text, address, port, why)) return false;
    config.rloginEnabled = true;
    config.rloginListenAddress = address;
    config.rloginPort = port;
    return true;
}

// The same for SSH: it overrides `sshEnabled = false` from a file that was loaded before it, so
// options have to be applied after the file, or the file's lines would win.
bool applySshOption(const std::string& text, BoardConfig& config, std::string& why) {
    std::string address = config.sshListenAddress;
    int port = 0;
    if (!parseListenText(text, address, port, why)) return false;
    config.sshEnabled = true;
    config.sshListenAddress = address;
    config.sshPort = port;
    return true;
}

// Writes the text of a new configuration file with `modulePath` as its only module. The other
// values come from a freshly constructed BoardConfig, so a changed default shows up here without
// further work.
std::string defaultBoardConfigText(const std::string& modulePath) {
    BoardConfig config;
    config.modules = {modulePath};
    // Set on this local copy alone. The defaults used when a file lacks these lines are not
    // affected, so an older file without them does not open new listeners.
    config.sshEnabled = true;
    config.webEnabled = true;
    std::ostringstream text;
    text << "# bbshost configuration. Every setting is shown at its default (SSH and the web\n"
            "# listener, off when their lines are missing, are on); a setting left out keeps its\n"
            "# default, and a name not listed here is an error. After a change, restart the\n"
            "# board. See docs/operations.md.\n";
    for (const Setting& setting : SETTINGS) {
        text << "\n";
        std::istringstream help(setting.help);
        // Each help line needs its own "# ", otherwise its second line would be read as TOML and
        // the file would not load.
        for (std::string line; std::getline(help, line);) text << "# " << line << "\n";
        // shownValue quotes and escapes texts, so a module path with backslashes or quotes
        // survives being written and read back.
        text << setting.key << " = " << shownValue(setting, config) << "\n";
    }
    return text.str();
}

}  // namespace server
