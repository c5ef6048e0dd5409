// The host core's view of the board.
#include "board/HostEnvironment.h"

#include "board/Switchboard.h"
#include "board/loop/Clock.h"
#include "board/loop/EventLog.h"
#include "board/session/CallerSession.h"
#include "records/QuizFiles.h"

namespace server {

// Output that follows a write of the routine making it waits until that write is durable.
void HostEnvironment::deliver(int channel, std::string_view text) {
    if (!switchboard_) return;
    if (CallerSession* session = switchboard_->sessionAt(channel)) {
        session->holdOutputUntil(host::outputDurableAfter());
        session->deliver(text);
    }
}

void HostEnvironment::console(std::string_view line) {
    logEvent("console: " + std::string(line));
}

void HostEnvironment::channelMark(int channel, char mark) {
    if (!switchboard_) return;
    if (CallerSession* session = switchboard_->sessionAt(channel)) session->setMark(mark);
}

int64_t HostEnvironment::now() {
    return clock_.epochSeconds();
}

void HostEnvironment::timersChanged() {
    if (switchboard_) switchboard_->timersChanged();
}

void HostEnvironment::fatal(std::string_view text) {
    throw BoardFatal(std::string(text));
}

std::string HostEnvironment::keyedFailureTitle() const {
    return KEYED_FAILURE_TITLE;
}

}  // namespace server
