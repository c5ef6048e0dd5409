// The hub's side of its linked boards, on the event loop: the registry (LinkedBoards), the nodes
// each board has in use (at most its registered number at once), the sysop keys its callers may
// get, and the door caller that a board's hello makes: ALIAS@NAME with the registered name,
// never a name the link says. Door links over SSH (DoorLinkConnection) and rlogin calls take
// their nodes here.
#pragma once

#include "board/accounts/LinkedBoards.h"
#include "board/door/DoorProtocol.h"
#include "board/net/Connection.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

class AccountStore;
class CallLog;
class Clock;

class HubLinks {
public:
    // One node of a linked board, given back when released or destroyed (at most once).
    class Node {
    public:
        Node() = default;
        Node(Node&& other) noexcept = default;
        Node& operator=(Node&& other) noexcept;
        ~Node() { release(); }
        void release();
        bool held() const { return state_ != nullptr; }

    private:
        friend class HubLinks;
        struct State;
        Node(std::shared_ptr<State> state, std::string name)
            : state_(std::move(state)), name_(std::move(name)) {}
        std::shared_ptr<State> state_;
        std::string name_;  // the board's name in lower case
    };

    // Whether a logged-on caller uses a user-ID now (the switchboard's userOnline).
    using Online = std::function<bool(const std::string& userId)>;

    // The registry in `accounts`; the calls' times by `clock`; refusals through `log`.
    HubLinks(AccountStore& accounts, Clock& clock, CallLog& log, Online online);
    ~HubLinks();
    HubLinks(const HubLinks&) = delete;
    HubLinks& operator=(const HubLinks&) = delete;

    // Reads the sysop keys from the module's message file and records that no node is in use.
    // False with `cause` when a board that gives sysop keys is registered and the keys cannot
    // be read.
    bool start(std::string& cause);

    Clock& clock() { return clock_; }
    CallLog& callLog() { return log_; }
    std::optional<LinkedBoard> find(const std::string& name);
    std::vector<LinkedBoard> dialingFrom(const std::string& address);

    // One of `board`'s nodes; an empty Node when all of them are in use. A taken node is the
    // board's call: its time is recorded.
    Node takeNode(const LinkedBoard& board);

    // The door caller that `hello` names, come from `board` over `via` ("SSH from ADDR"): the
    // user-ID ALIAS@NAME (made unique among the callers on), the sysop keys when the caller's
    // level reaches the board's sysop level, the time left and the charset of the hello.
    TransportLogin doorCaller(const LinkedBoard& board, const DoorHello& hello,
                              const std::string& via);

    // The registered boards by name, and how many nodes of one are in use.
    std::vector<LinkedBoard> registered() { return boards_.list(); }
    int nodesInUse(const std::string& name) const;

private:
    Clock& clock_;
    CallLog& log_;
    Online online_;
    LinkedBoards boards_;
    std::shared_ptr<Node::State> state_;
    std::vector<std::string> sysopKeys_;
};

}  // namespace server
