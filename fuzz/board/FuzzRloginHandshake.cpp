// Fuzz target: the first bytes of an rlogin connection, in pieces whose sizes the input picks,
// through the handshake reader and then the client's stream through the window-size filter.
// A taken handshake keeps to its bounds and holds no control character; the caller's bytes
// come out the same however the stream is cut, and no byte is lost or made up: every byte is
// the caller's, part of a window-size sequence, or held for the next read.
#include "board/door/RloginProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkField(const std::string& field, size_t bound) {
    if (field.size() > bound) std::abort();
    for (unsigned char c : field) {
        if (c < 32 || c == 127) std::abort();
    }
}

struct Filtered {
    std::string typed;
    int sizes = 0;  // window sizes found
};

Filtered filter(std::string_view stream, size_t piece) {
    server::RloginInput input;
    Filtered out;
    int columns = 80;
    int rows = 24;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t before = out.typed.size();
        const std::string_view bytes = stream.substr(at, piece);
        out.sizes += input.take(bytes, out.typed, columns, rows);
        if (columns < 1 || rows < 1) std::abort();
        if (out.typed.size() - before > bytes.size() + 12) std::abort();  // made up
    }
    return out;
}

}  // namespace

// The first byte is the size of the pieces the rest is fed in (0 means all at once).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] == 0 ? size : data[0];
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    server::RloginHandshake handshake;
    std::string rest;
    std::string why;
    size_t at = 0;
    server::RloginHandshake::State state = server::RloginHandshake::State::Reading;
    for (; at < stream.size() && state == server::RloginHandshake::State::Reading; at += piece) {
        state = handshake.feed(stream.substr(at, piece), rest, why);
    }
    if (state == server::RloginHandshake::State::Broken && why.empty()) std::abort();
    if (state != server::RloginHandshake::State::Done) return 0;
    checkField(handshake.hello().clientUser, server::RLOGIN_USER_MAX);
    checkField(handshake.hello().serverUser, server::RLOGIN_USER_MAX);
    checkField(handshake.hello().terminal, server::RLOGIN_TERMINAL_MAX);
    if (handshake.takeClientUser().size() > server::RLOGIN_USER_MAX) std::abort();
    if (!handshake.hello().clientUser.empty()) std::abort();  // the secret is gone
    const std::string after = rest + std::string(stream.substr(std::min(at, stream.size())));
    const Filtered whole = filter(after, after.size() + 1);
    const Filtered cut = filter(after, piece);
    if (whole.typed != cut.typed || whole.sizes != cut.sizes) std::abort();
    if (whole.typed.size() + 12 * static_cast<size_t>(whole.sizes) > after.size()) std::abort();
    if (after.size() - whole.typed.size() - 12 * static_cast<size_t>(whole.sizes) >= 12) {
        std::abort();  // more held back than one sequence's start
    }
    return 0;
}
