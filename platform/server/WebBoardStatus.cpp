// Gathering the board page's facts from the switchboard and the host core.
#include "platform/server/WebBoardStatus.h"

#include "platform/host/HostCore.h"
#include "platform/server/BoardStatusJson.h"
#include "platform/server/CallerSession.h"
#include "platform/server/Switchboard.h"

namespace server {

std::string WebBoardStatus::json() {
    const Clock::TimePoint now = board_.clock().now();
    if (!made_.empty() && now - madeAt_ < FRESH_FOR) return made_;
    const BoardConfig& config = board_.config();
    BoardView view;
    view.boardName = config.boardName;
    view.hideUserIds = config.webHideUserIds;
    view.refreshSeconds = REFRESH_SECONDS;
    for (int channel = 0; channel < config.channels; ++channel) {
        const CallerSession* session = board_.sessionAt(channel);
        if (session != nullptr && session->loggedOn())
            view.callers.push_back({channel, session->userId(), host::moduleOf(channel)});
    }
    for (int module = 0; module < host::moduleCount(); ++module)
        view.moduleNames.emplace_back(host::moduleName(module));
    view.status = host::gatherPublicStatus();
    made_ = boardStatusJson(view);
    madeAt_ = now;
    return made_;
}

}  // namespace server
