// A connection of the SSH port as the session sees it, able to turn into a door caller: for
// callers it passes everything through; once the SSH connection says it is a linked board's
// door link (in with the board's registered key, the door subsystem granted), the channel
// carries door frames as the door socket does, and this reads them: the hello within a few
// seconds, then the caller's bytes. The caller is named from the registration (ALIAS@NAME),
// takes one of the board's nodes, and is logged on as a door caller (TransportLogin::Door).
// Board output goes out in Data frames (through the ASCII filter for an ASCII terminal), the
// end of the call in an End frame. Used on the event loop.
#pragma once

#include "board/door/AsciiFilter.h"
#include "board/door/DoorProtocol.h"
#include "board/door/HubLinks.h"
#include "board/loop/Clock.h"
#include "board/net/Connection.h"

#include <memory>
#include <optional>
#include <string>

namespace server {

class DoorLinkConnection : public Connection,
                           private Connection::Events,
                           public std::enable_shared_from_this<DoorLinkConnection> {
public:
    // From the grant of the subsystem to the hello: the door sends it at once.
    static constexpr auto HELLO_WAIT = std::chrono::seconds(3);

    // `inner` is the SSH port's connection, not yet started.
    DoorLinkConnection(std::shared_ptr<Connection> inner, HubLinks& hub);
    ~DoorLinkConnection() override;

    void start(Connection::Events& events) override;
    void send(SharedBytes bytes) override;
    std::size_t pendingBytes() const override { return inner_->pendingBytes(); }
    void close(SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override { inner_->abort(reason); }
    void inputTaken(std::size_t bytes) override;
    const TerminalInfo& terminal() const override;
    const std::string& peerAddress() const override { return inner_->peerAddress(); }
    std::string peerLabel() const override;
    TransportLogin transportLogin() const override;

private:
    enum class Phase : uint8_t {
        Caller,  // not a link: everything passes through
        Hello,   // a door link whose hello is not in yet
        Door,    // a door caller: frames both ways
        Ending,  // refused or closed: nothing more is read
    };

    void connectionReady() override;
    void connectionInput(std::string_view bytes) override;
    void connectionChanged() override;
    void connectionEnded(const std::string& reason) override;

    void beginLink();
    void takeFrames();
    void settleTaken();
    bool takeHello(const DoorFrame& frame, std::string& why);
    void refuse(const std::string& why, const char* tell);

    std::shared_ptr<Connection> inner_;
    HubLinks& hub_;
    Connection::Events* events_ = nullptr;  // the session
    Phase phase_ = Phase::Caller;
    std::optional<LinkedBoard> linked_;  // the link's board, from the registry
    HubLinks::Node node_;                // one of its nodes, while the caller is on
    DoorFrameReader frames_;
    DoorHello hello_;
    TransportLogin login_;  // the door caller, once the hello is in
    TerminalInfo info_;     // the caller's terminal, from the hello
    AsciiFilter ascii_;
    std::unique_ptr<Clock::Alarm> helloAlarm_;
    // A link's bytes: reported by the SSH connection, handed to the session as the caller's,
    // taken by the session, and told the SSH connection as taken (see settleTaken).
    std::size_t received_ = 0;
    std::size_t forwarded_ = 0;
    std::size_t sessionTaken_ = 0;
    std::size_t told_ = 0;
};

}  // namespace server
