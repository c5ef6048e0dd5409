// Gathering the board page's facts from the switchboard and the host core.
#include "board/BoardStatus.h"

#include "board/Leaderboard.h"
#include "board/QuestionSources.h"
#include "board/Switchboard.h"
#include "board/loop/EventLog.h"
#include "board/session/CallerSession.h"
#include "board/web/BoardStatusJson.h"
#include "platform/host/HostCore.h"

namespace server {
namespace {

// The best of a period from the question-health file of the data directory (the board's working
// directory); empty, and logged, when the file cannot be read.
std::vector<PeriodLeader> leadersOf(ScorePeriod period, int64_t now) {
    std::vector<health::PeriodScore> best;
    std::string cause;
    if (!bestOfPeriod(".", period, now, best, cause)) {
        logEvent("board page: the best of the " + std::string(scorePeriodName(period)) +
                 " cannot be read: " + cause);
        return {};
    }
    std::vector<PeriodLeader> leaders;
    for (const health::PeriodScore& score : best) leaders.push_back({score.userId, score.points});
    return leaders;
}

// The credits of the fetched questions that the rooms hold, from the data directory's sources
// file; none, and logged, when the file cannot be read.
std::vector<RoomCredit> creditsOf(const host::PublicStatus& status) {
    std::vector<QuestionSource> sources;
    std::string cause;
    if (readQuestionSources(".", sources, cause)) return roomCredits(sources, status.rooms);
    logEvent("board page: the sources of the questions cannot be read: " + cause);
    return {};
}

}  // namespace

std::string BoardStatus::json() {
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
    view.week = leadersOf(ScorePeriod::Week, board_.clock().epochSeconds());
    view.month = leadersOf(ScorePeriod::Month, board_.clock().epochSeconds());
    if (network_) view.network = network_();
    view.credits = creditsOf(view.status);
    made_ = boardStatusJson(view);
    madeAt_ = now;
    return made_;
}

}  // namespace server
