// Fuzz target: what a linked board's door link sends the hub once the door subsystem is
// granted (its hello and frames), in pieces whose sizes the input picks, through the hub's door
// link connection with the real registry (SQLite in a temporary folder) and node count. The
// session hears nothing before the link is a caller or after its end, hears only bytes that
// Data frames after a good hello carried, in order, and every byte the link reported is taken
// in the end, so a link can never stall its SSH connection.
#include "board/accounts/AccountStore.h"
#include "board/accounts/LinkedBoards.h"
#include "board/door/DoorLinkConnection.h"
#include "board/door/HubLinks.h"
#include "board/loop/CallLog.h"
#include "tests/board/ManualClock.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* BOARD = "Fuzzboard";

// The SSH connection's side: a door link of BOARD, in with its key, its subsystem granted.
struct LinkStandIn : server::Connection {
    void start(Events& session) override { events = &session; }
    void send(server::SharedBytes) override {}
    std::size_t pendingBytes() const override { return 0; }
    void close(server::SharedBytes, const std::string&) override { closed = true; }
    void abort(const std::string&) override { closed = true; }
    void inputTaken(std::size_t bytes) override { taken += bytes; }
    const server::TerminalInfo& terminal() const override { return info; }
    const std::string& peerAddress() const override { return address; }
    std::string peerLabel() const override { return address + ":1"; }
    server::TransportLogin transportLogin() const override {
        return {server::TransportLogin::Kind::DoorLink,
                std::string(server::DOOR_LINK_USER_PREFIX) + BOARD};
    }

    Events* events = nullptr;
    server::TerminalInfo info;
    std::string address = "127.0.0.1";
    std::size_t taken = 0;
    bool closed = false;
};

// The session's side: takes every byte at once.
struct SessionStandIn : server::Connection::Events {
    void connectionReady() override {
        if (ended || ready) std::abort();
        if (link->transportLogin().kind != server::TransportLogin::Kind::Door) std::abort();
        ready = true;
    }
    void connectionInput(std::string_view bytes) override {
        if (ended || !ready) std::abort();
        heard.append(bytes);
        link->inputTaken(bytes.size());
    }
    void connectionChanged() override {}
    void connectionEnded(const std::string&) override {
        if (ended) std::abort();
        ended = true;
    }
    server::Connection* link = nullptr;
    std::string heard;
    bool ready = false;
    bool ended = false;
};

struct Hub {
    Hub() {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz-link-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) std::abort();
        std::string cause;
        if (!accounts.open(folder + "/accounts.db", cause, true)) std::abort();
        server::LinkedBoard board;
        board.name = BOARD;
        board.key = server::SshPublicKey{"ssh-ed25519", "AAAA", ""};
        board.nodes = server::BOARD_NODES_MAX;
        if (!server::LinkedBoards(accounts).add(board, cause)) std::abort();
    }
    servertest::ManualClock clock;
    server::CallLog log{clock, [](std::string_view) {}};
    server::AccountStore accounts;
    server::HubLinks links{accounts, clock, log, [](const std::string&) { return false; }};
};

// The Data payloads after a good hello, as far as whole frames come before the stream breaks
// (read a byte at a time, so that every frame before a broken header is found).
std::string carried(std::string_view stream) {
    server::DoorFrameReader reader;
    std::string why;
    std::vector<server::DoorFrame> frames;
    for (size_t at = 0; at < stream.size() && reader.feed(stream.substr(at, 1), why); ++at) {
        for (server::DoorFrame frame; reader.next(frame);) frames.push_back(frame);
    }
    std::string bytes;
    server::DoorHello hello;
    if (frames.empty() || frames[0].kind != server::DoorFrameKind::Hello ||
        !server::parseDoorHello(frames[0].payload, hello, why)) {
        return bytes;
    }
    for (size_t i = 1; i < frames.size() && frames[i].kind == server::DoorFrameKind::Data; ++i)
        bytes += frames[i].payload;
    return bytes;
}

}  // namespace

// The first byte is the size of the pieces the rest is fed in (0 means all at once).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Hub hub;
    if (size == 0) return 0;
    const size_t piece = data[0] == 0 ? size : data[0];
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    auto inner = std::make_shared<LinkStandIn>();
    auto link = std::make_shared<server::DoorLinkConnection>(inner, hub.links);
    SessionStandIn session;
    session.link = link.get();
    link->start(session);
    inner->events->connectionReady();
    size_t fed = 0;
    for (size_t at = 0; at < stream.size() && !inner->closed; at += piece) {
        const std::string_view bytes = stream.substr(at, piece);
        fed += bytes.size();
        inner->events->connectionInput(bytes);
    }
    if (inner->taken != fed) std::abort();  // the link would stall
    if (carried(stream).compare(0, session.heard.size(), session.heard) != 0) std::abort();
    inner->events->connectionEnded("hung up");
    if (!session.ended) std::abort();
    return 0;
}
