// The output buffer: formatted texts are appended to one bounded buffer, which sendOutput hands
// to a channel and keeps; also the scratch text, the console and the fatal report.
#include <cstring>
#include <string>

#include "platform/host/Formatter.h"
#include "platform/host/HostState.h"

namespace {

constexpr std::size_t OUTPUT_CAPACITY = 16 * 1024;  // bytes, with the terminator
constexpr std::size_t SCRATCH_CAPACITY = 2 * 1024;
constexpr std::size_t FATAL_CAPACITY = 2 * 1024;

char outputData[OUTPUT_CAPACITY];
host::TextSink output(outputData, OUTPUT_CAPACITY);

char scratchData[SCRATCH_CAPACITY];

}  // namespace

namespace host::detail {

void resetOutput() {
    output.setLength(0);
}

std::string_view outputText() {
    return std::string_view(outputData, output.length());
}

[[noreturn]] void reportFatal(std::string_view text) {
    if (state().transport != nullptr) state().transport->fatal(text);
    defaultFatal(text, nullptr);
}

}  // namespace host::detail

void formatMessageArgs(int16_t number, const FormatArg* args, int count) {
    host::renderFormat(host::detail::messageText(number), args, count, output);
}

void formatTextArgs(const char* format, const FormatArg* args, int count) {
    host::renderFormat(format, args, count, output);
}

// Rendered aside first, so that an argument may be the previous scratch text itself.
const char* formatScratchArgs(const char* format, const FormatArg* args, int count) {
    char rendered[SCRATCH_CAPACITY];
    host::TextSink scratch(rendered, SCRATCH_CAPACITY);
    host::renderFormat(format, args, count, scratch);
    std::memcpy(scratchData, rendered, scratch.length() + 1);
    return scratchData;
}

void fatalErrorArgs(const char* format, const FormatArg* args, int count) {
    char text[FATAL_CAPACITY];
    host::TextSink sink(text, FATAL_CAPACITY);
    host::renderFormat(format, args, count, sink);
    host::detail::reportFatal(std::string_view(text, sink.length()));
}

void sendOutput(int16_t channel) {
    host::detail::HostState& s = host::detail::state();
    if (!host::detail::validChannel(channel) || s.transport == nullptr || output.length() == 0)
        return;
    s.transport->deliver(channel, host::detail::outputText());
}

void clearOutput() {
    output.setLength(0);
}

void consoleStatus(const char* firstLine, const char* secondLine) {
    host::Transport* transport = host::detail::state().transport;
    if (transport == nullptr) return;
    transport->console(firstLine != nullptr ? firstLine : "");
    transport->console(secondLine != nullptr ? secondLine : "");
}
