// Fuzz target: bytes arriving on the board's door socket, in pieces whose sizes the input
// picks, through the frame reader and the hello reader. Frames stay within their bound, and a
// hello the board accepts reads back the same once encoded again.
#include "board/door/DoorProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkHello(const std::string& payload) {
    server::DoorHello hello;
    std::string why;
    if (!server::parseDoorHello(payload, hello, why)) {
        if (why.empty()) std::abort();
        return;
    }
    server::DoorHello back;
    if (!server::parseDoorHello(server::encodeDoorHello(hello), back, why)) std::abort();
    if (back.alias != hello.alias || back.board != hello.board || back.node != hello.node ||
        back.level != hello.level || back.seconds != hello.seconds ||
        back.emulation != hello.emulation || back.charset != hello.charset ||
        back.width != hello.width || back.height != hello.height) {
        std::abort();
    }
}

}  // namespace

// The first byte is the size of the pieces the rest is fed in (0 means all at once).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] == 0 ? size : data[0];
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    server::DoorFrameReader reader;
    std::string why;
    for (size_t at = 0; at < stream.size(); at += piece) {
        if (!reader.feed(stream.substr(at, piece), why)) {
            if (why.empty()) std::abort();
            return 0;
        }
        for (server::DoorFrame frame; reader.next(frame);) {
            if (frame.payload.size() > server::MAX_DOOR_PAYLOAD) std::abort();
            if (frame.kind == server::DoorFrameKind::Hello) checkHello(frame.payload);
        }
    }
    return 0;
}
