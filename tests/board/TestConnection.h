// A connection without a transport for in-process tests of the board: the test types into it,
// reads what the caller's screen got, changes the terminal and hangs up; the board's sends and
// closes are recorded. Reports reach the session from the event loop, as a real connection's do.
#pragma once

#include "board/loop/Asio.h"
#include "board/net/Connection.h"

#include <memory>
#include <string>
#include <string_view>

namespace servertest {

class TestConnection : public server::Connection,
                       public std::enable_shared_from_this<TestConnection> {
public:
    // A character-mode terminal, ready to be greeted as soon as it starts.
    static server::TerminalInfo characterTerminal();

    TestConnection(asio::io_context& io, std::string address,
                   server::TerminalInfo terminal = characterTerminal());

    // What the caller does (each reported from the event loop).
    void type(std::string_view bytes);
    void typeLine(std::string_view text) { type(std::string(text) + "\r"); }
    void changeTerminal(server::TerminalInfo terminal);
    void hangUp();
    // While stalled, everything sent stays pending, as for a caller who does not read.
    void stallOutput(bool stalled) { stalled_ = stalled; }
    // Greets at start() (the default), or only when ready() is called.
    void holdReady() { autoReady_ = false; }
    void ready();

    // What the caller got: every byte sent (the goodbye included), and the part not yet taken.
    const std::string& received() const { return received_; }
    std::string take();
    bool started() const { return events_ != nullptr; }
    // Bytes typed and reported to the board that it has not yet taken (inputTaken).
    std::size_t untakenInput() const { return inputReported_ - inputTaken_; }
    // What was sent after the last hurry(): output the board lets wait to be gathered.
    const std::string& unhurried() const { return unhurried_; }
    bool closedByBoard() const { return closedByBoard_; }  // close() or abort() was called
    bool ended() const { return ended_; }                  // connectionEnded was reported
    const std::string& endReason() const { return endReason_; }

    void start(Events& events) override;
    void send(server::SharedBytes bytes) override;
    void hurry() override { unhurried_.clear(); }
    std::size_t pendingBytes() const override { return pending_; }
    void close(server::SharedBytes goodbye, const std::string& reason) override;
    void abort(const std::string& reason) override;
    void inputTaken(std::size_t bytes) override { inputTaken_ += bytes; }
    const server::TerminalInfo& terminal() const override { return terminal_; }
    const std::string& peerAddress() const override { return address_; }
    std::string peerLabel() const override { return address_ + ":test"; }

private:
    void end(const std::string& reason);

    asio::io_context& io_;
    std::string address_;
    server::TerminalInfo terminal_;
    Events* events_ = nullptr;
    bool autoReady_ = true;
    bool stalled_ = false;
    bool closedByBoard_ = false;
    bool ended_ = false;
    bool endDue_ = false;
    std::string endReason_;
    std::size_t pending_ = 0;
    std::string received_;
    std::string unhurried_;
    std::size_t taken_ = 0;
    std::size_t inputReported_ = 0;  // bytes typed and reported by connectionInput
    std::size_t inputTaken_ = 0;     // of them, taken by the board
};

}  // namespace servertest
