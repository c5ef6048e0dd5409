// Linked boards' nodes counted per board on the event loop, and written to the registry for
// `bbshost board list`.
#include "board/door/HubLinks.h"

#include "board/accounts/SysopKeys.h"
#include "board/door/DoorIdentity.h"
#include "board/loop/Clock.h"
#include "board/loop/EventLog.h"

#include <algorithm>
#include <cctype>

namespace server {
namespace {

// Keeps count of the nodes each linked board has in use and turns a board's hello into a login.
// takeNode raises the count and hands out a Node; releasing that Node lowers it, and both write
// the new count to the registry. The counts live in a State shared by the HubLinks and its Nodes,
// keyed by the lower-case name. start comes before the calls, as it clears the recorded counts and
// loads the sysop keys that doorCaller hands out.
constexpr const char* MODULE_MESSAGE_FILE = "QZMOOT.MCV";

std::string folded(const std::string& name) {
    std::string lower = name;
    // Taken as unsigned char because tolower is undefined for the negative values a plain char can
    // have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

// Held by shared_ptr so that a Node outliving the HubLinks can still give itself back; that is why
// it has a LinkedBoards of its own.
struct HubLinks::Node::State {
    explicit State(AccountStore& accounts) : boards(accounts) {}
    LinkedBoards boards;
    std::map<std::string, int> inUse;          // by the board's name in lower case
    std::map<std::string, std::string> shown;  // the name as registered, by the same key
};

HubLinks::Node& HubLinks::Node::operator=(Node&& other) noexcept {
    // The node held so far is given back before the new one is taken over; moving a Node onto
    // itself must not release it.
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        name_ = std::move(other.name_);
    }
    return *this;
}

void HubLinks::Node::release() {
    // An empty, moved-from or already released Node has no state, so a node is counted back only
    // once.
    if (!state_) return;
    const int left = --state_->inUse[name_];
    state_->boards.recordInUse(state_->shown[name_], left);
    state_.reset();
}

HubLinks::HubLinks(AccountStore& accounts, Clock& clock, CallLog& log, Online online)
    : clock_(clock),
      log_(log),
      online_(std::move(online)),
      boards_(accounts),
      state_(std::make_shared<Node::State>(accounts)) {}

HubLinks::~HubLinks() = default;

bool HubLinks::start(std::string& cause) {
    boards_.clearInUse();
    const std::vector<LinkedBoard> registered = boards_.list();
    const bool givesKeys =
        std::any_of(registered.begin(), registered.end(),
                    [](const LinkedBoard& board) { return board.sysopLevel > 0; });
    std::string why;
    // Unreadable keys stop the start only if some registered board has a sysop level above 0;
    // otherwise no caller could get them anyway.
    if (!sysopKeysFromMessageFile(MODULE_MESSAGE_FILE, sysopKeys_, why) && givesKeys) {
        cause = why;
        return false;
    }
    if (!registered.empty()) {
        logEvent("hub: " + std::to_string(registered.size()) + " linked board" +
                 (registered.size() == 1 ? "" : "s") + " registered");
    }
    return true;
}

std::optional<LinkedBoard> HubLinks::find(const std::string& name) {
    return boards_.find(name);
}

std::vector<LinkedBoard> HubLinks::dialingFrom(const std::string& address) {
    return boards_.findByAddress(address);
}

HubLinks::Node HubLinks::takeNode(const LinkedBoard& board) {
    const std::string key = folded(board.name);
    int& inUse = state_->inUse[key];
    // With 2 nodes the first two calls make the count 1 and 2, and the third gets an empty Node
    // with nothing recorded.
    if (inUse >= board.nodes) return {};
    ++inUse;
    state_->shown[key] = board.name;
    boards_.recordCall(board.name, clock_.epochSeconds(), inUse);
    return Node(state_, key);
}

TransportLogin HubLinks::doorCaller(const LinkedBoard& board, const DoorHello& hello,
                                    const std::string& via) {
    TransportLogin login;
    login.kind = TransportLogin::Kind::Door;
    login.userId = doorUserId(hello.alias, board.name, hello.node, online_);
    // A sysop level of 0 means the board gives no keys, whatever level the hello claims. With 100,
    // a caller of level 100 gets them and one of 99 does not.
    if (board.sysopLevel > 0 && hello.level >= board.sysopLevel) login.keys = sysopKeys_;
    login.timeLeft = std::chrono::seconds(hello.seconds);
    login.utf8 = hello.emulation == Emulation::Ansi && hello.charset == "utf-8";
    login.origin = logSafe(hello.alias) + " of linked board " + board.name + " node " +
                   std::to_string(hello.node) + " level " + std::to_string(hello.level) + " " +
                   via + (login.keys.empty() ? "" : " (sysop keys)");
    return login;
}

int HubLinks::nodesInUse(const std::string& name) const {
    // Looked up with find, so asking about a board that never called adds no entry.
    const auto inUse = state_->inUse.find(folded(name));
    return inUse == state_->inUse.end() ? 0 : inUse->second;
}

}  // namespace server
