// The in-process test host: the real host core and a real module (QZMOOT.so by default) in a
// fresh temporary folder with its keyed files and a message file, driven through virtual
// channels and a manual clock. Tests assert which numbered messages reached which channel.
//
// The default message file is the numbered test file: the module's real QZMOOT.MCV with its
// options (and their bounds) as they are, or overridden, and every message text replaced by one
// that prints its own number and its arguments (see MessageSignatures.h). received() parses
// those back into Msg items; literal output of the module (formatText) comes as text items.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

// One item of a channel's output: a numbered message with its arguments, or literal text.
struct Msg {
    int number = -1;                // the message number; -1 for a text item
    std::vector<std::string> args;  // the message's arguments as rendered, in order
    std::string text;               // a text item's text (CR line ends as the module sent them)

    bool isText() const { return number < 0; }
    bool operator==(const Msg&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Msg& msg);  // "[49|a|b]" or "\"text\""

// Shorthands for expectations: msg(70, {"alice", "Paris"}), text("You are the only ...").
Msg msg(int number, std::vector<std::string> args = {});
Msg text(std::string text);

// The numbers of the message items among `items`, in order (text items left out).
std::vector<int> numbers(const std::vector<Msg>& items);

// Thrown by the test host's environment when the board cannot go on (fatalError, a fatal keyed
// file failure, a bad message file). what() is the fatal text.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class MessageFileChoice {
    Numbered,  // the numbered test file made from the module's QZMOOT.MCV (default)
    Real,      // the module's QZMOOT.MCV itself (options still overridable)
    Custom,    // Options::customMessageFile as the whole file
};

struct Options {
    int channels = 8;
    std::map<int, std::string>
        optionValues;  // option number -> value text, e.g. {13, "General"}, {43, "NO"}
    MessageFileChoice messageFile = MessageFileChoice::Numbered;
    std::string customMessageFile;      // the text of the file for MessageFileChoice::Custom
    std::string modulePath;             // the module to load; empty: the built QZMOOT.so
    bool createFiles = true;            // create the ten question files and the player file
    int64_t startTime = 1'700'000'000;  // the manual clock at start, seconds since the epoch
};

class TestHost {
public:
    explicit TestHost(Options options = {});
    ~TestHost();  // shuts the host down (if started) and removes the folder
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // The temporary folder, the board's working directory while the host runs.
    const std::string& folder() const;

    // Creates the ten question files and the player file in the folder (the constructor does
    // unless Options::createFiles is false, e.g. to mount a filesystem on the folder first).
    void createQuizFiles();

    // Appends questions (question, answer) to room `room`'s question file, numbered after the
    // last one. Before start() or while the host runs (the file is written directly).
    void addQuestions(int room, const std::vector<std::pair<std::string, std::string>>& questions);

    // Writes the message file, starts the host core and loads the module. Throws FatalError
    // when the module's start-up stops the board, std::runtime_error when it cannot load.
    void start();

    void logon(int channel, const std::string& userId, const std::vector<std::string>& keys = {});
    bool enter(int channel);  // enters the module; true while the caller stays
    bool type(int channel,
              const std::string& line);  // a line; false once the caller left the module
    void hangup(int channel);
    void shutdown();  // the host stops (also done by the destructor)

    // Advances the manual clock by `seconds`, running every timer that comes due on the way at
    // its own second.
    void advance(int64_t seconds);
    int64_t now() const;

    // The output of a channel since the last call, parsed into items / as raw bytes.
    std::vector<Msg> received(int channel);
    std::string raw(int channel);
    void discard();  // forgets the output of every channel

    std::vector<std::string> console() const;  // every console line so far
    char channelMark(int channel) const;       // the last mark set for the channel (0 none)
    int moduleOf(int channel) const;           // -1 at the board menu
    int moduleNumber() const;                  // the module number of the loaded module

    struct Impl;  // the implementation's state

private:
    Impl* impl_;
};

// Parses a stream of output made with the numbered test file into items.
std::vector<Msg> parseNumberedOutput(const std::string& output);

}  // namespace testhost
