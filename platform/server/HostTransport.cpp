// The host core's view of the telnet board.
#include "platform/server/HostTransport.h"

#include "platform/server/Board.h"
#include "platform/server/EventLog.h"
#include "platform/server/TelnetSession.h"
#include "records/QuizFiles.h"

#include <ctime>

namespace server {

// Passes the host core's calls on to the board, the log and the system clock. Text and marks for a
// channel are dropped when no board is attached or sessionAt() finds no session there, while
// fatal() leaves by throwing BoardFatal, so control does not return to its caller.
void HostTransport::deliver(int channel, std::string_view text) {
    if (!board_) return;
    if (TelnetSession* session = board_->sessionAt(channel)) session->show(text);
}

void HostTransport::console(std::string_view line) {
    logEvent("console: " + std::string(line));
}

void HostTransport::channelMark(int channel, char mark) {
    if (!board_) return;
    if (TelnetSession* session = board_->sessionAt(channel)) session->setMark(mark);
}

int64_t HostTransport::now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void HostTransport::fatal(std::string_view text) {
    throw BoardFatal(std::string(text));
}

std::string HostTransport::keyedFailureTitle() const {
    return KEYED_FAILURE_TITLE;
}

}  // namespace server
