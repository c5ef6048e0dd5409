// The output buffer: formatted texts are appended to one bounded buffer, which sendOutput hands
// to a channel and keeps; also the scratch text, the console and the fatal report. The buffers
// live in the host's context (HostState::output).
#include <cstring>
#include <string>

#include "platform/host/Formatter.h"
#include "platform/host/HostState.h"

namespace {

constexpr std::size_t FATAL_CAPACITY = 2 * 1024;

host::detail::OutputTexts& texts() {
    return host::detail::state().output;
}

}  // namespace

namespace host::detail {

void resetOutput() {
    texts().sink.setLength(0);
}

std::string_view outputText() {
    const OutputTexts& out = texts();
    return std::string_view(out.buffer, out.sink.length());
}

[[noreturn]] void reportFatal(std::string_view text) {
    if (state().environment != nullptr) state().environment->fatal(text);
    defaultFatal(text, nullptr);
}

}  // namespace host::detail

void formatMessageArgs(int16_t number, const FormatArg* args, int count) {
    host::renderFormat(host::detail::messageText(number), args, count, texts().sink);
}

void formatTextArgs(const char* format, const FormatArg* args, int count) {
    host::renderFormat(format, args, count, texts().sink);
}

// Rendered aside first, so that an argument may be the previous scratch text itself.
const char* formatScratchArgs(const char* format, const FormatArg* args, int count) {
    char rendered[host::detail::SCRATCH_CAPACITY];
    host::TextSink scratch(rendered, host::detail::SCRATCH_CAPACITY);
    host::renderFormat(format, args, count, scratch);
    char* result = texts().scratch;
    std::memcpy(result, rendered, scratch.length() + 1);
    return result;
}

void fatalErrorArgs(const char* format, const FormatArg* args, int count) {
    char text[FATAL_CAPACITY];
    host::TextSink sink(text, FATAL_CAPACITY);
    host::renderFormat(format, args, count, sink);
    host::detail::reportFatal(std::string_view(text, sink.length()));
}

void sendOutput(int16_t channel) {
    host::detail::HostState& s = host::detail::state();
    if (!host::detail::validChannel(channel) || s.environment == nullptr ||
        s.output.sink.length() == 0)
        return;
    s.environment->deliver(channel, host::detail::outputText());
}

void clearOutput() {
    host::detail::resetOutput();
}

void consoleStatus(const char* firstLine, const char* secondLine) {
    host::Environment* environment = host::detail::state().environment;
    if (environment == nullptr) return;
    environment->console(firstLine != nullptr ? firstLine : "");
    environment->console(secondLine != nullptr ? secondLine : "");
}
