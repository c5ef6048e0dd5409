// fuzz_input_routine: random lines from four callers and random timer runs against the real
// QZMOOT.so through the host core, reaching every sub-state (channel 0 holds the sysop key).
//
// Input: records separated by '\n'. The first byte of a record picks the action: its low two
// bits the channel, the rest of the byte the action (a line, a timer run, a hang-up followed
// by a new logon, entering the module again); the remaining bytes are the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/ModuleWorld.h"

namespace {

constexpr int CHANNELS = 4;
constexpr std::size_t LINE_LIMIT = 300;

moduleworld::CountingEnvironment* environment = nullptr;
const std::string* dataFolder = nullptr;  // the working folder made at start, below /tmp

std::string userIdOf(int channel) {
    return "Fuzzer" + std::to_string(channel);
}

void logonAndEnter(int channel) {
    moduleworld::enterQuiz(
        channel, userIdOf(channel),
        channel == 0 ? std::vector<std::string>{"SYSOP"} : std::vector<std::string>{});
}

void runRecord(std::string_view record) {
    if (record.empty()) return;
    const auto head = static_cast<uint8_t>(record[0]);
    const int channel = head & 3;
    const std::string_view line = record.substr(1, LINE_LIMIT);
    switch ((head >> 2) % 8) {
    case 0:
    case 1:
    case 2:
    case 3:
        if (host::moduleOf(channel) < 0) host::enterModule(channel, 0);
        host::inputLine(channel, line);
        break;
    case 4:
    case 5:
        moduleworld::advance(*environment, 1 + head % 20);
        break;
    case 6:
        host::hangup(channel);
        logonAndEnter(channel);
        break;
    default:
        if (host::moduleOf(channel) < 0) host::enterModule(channel, 0);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    environment = new moduleworld::CountingEnvironment;
    dataFolder = new std::string(moduleworld::makeDataFolder(QZ_BIN_DIR, "fuzz", 6));
    // A run that ends normally leaves no folder behind; after a crash it stays for a look.
    std::atexit([] { moduleworld::removeDataFolder(*dataFolder); });
    // The module is loaded once: its coverage counters stay registered, and its rooms and
    // player file carry over from one input to the next, as on a running board.
    moduleworld::startBoard(*environment, CHANNELS, QZ_BIN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    for (int c = 0; c < CHANNELS; ++c) {
        host::hangup(c);
        logonAndEnter(c);
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        runRecord(input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
