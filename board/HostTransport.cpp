// The host core's view of the board.
#include "board/HostTransport.h"

#include "board/Switchboard.h"
#include "board/loop/Clock.h"
#include "board/loop/EventLog.h"
#include "board/session/CallerSession.h"
#include "records/QuizFiles.h"

namespace server {

// Output that follows a write of the routine making it waits until that write is durable.
void HostTransport::deliver(int channel, std::string_view text) {
    if (!switchboard_) return;
    if (CallerSession* session = switchboard_->sessionAt(channel)) {
        session->holdOutputUntil(host::outputDurableAfter());
        session->show(text);
    }
}

void HostTransport::console(std::string_view line) {
    logEvent("console: " + std::string(line));
}

void HostTransport::channelMark(int channel, char mark) {
    if (!switchboard_) return;
    if (CallerSession* session = switchboard_->sessionAt(channel)) session->setMark(mark);
}

int64_t HostTransport::now() {
    return clock_.epochSeconds();
}

void HostTransport::timersChanged() {
    if (switchboard_) switchboard_->timersChanged();
}

void HostTransport::fatal(std::string_view text) {
    throw BoardFatal(std::string(text));
}

std::string HostTransport::keyedFailureTitle() const {
    return KEYED_FAILURE_TITLE;
}

}  // namespace server
