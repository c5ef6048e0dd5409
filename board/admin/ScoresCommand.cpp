// `bbshost scores DIR [--week|--month|--all]`: the best ten players of a period, by the points
// they won in questions that ended in it (from the question-health file).
#include <cstdio>
#include <ctime>

#include "board/DataDirectory.h"
#include "board/Leaderboard.h"
#include "board/admin/CommandArgs.h"
#include "board/admin/Commands.h"
#include "questions/RoomQuestions.h"

namespace server {
namespace {

const char* periodTitle(ScorePeriod period) {
    // No default label, so a compiler can warn when a period is added without a title; All leaves
    // the switch for the return below.
    switch (period) {
    case ScorePeriod::Week:
        return "this week";
    case ScorePeriod::Month:
        return "this month";
    case ScorePeriod::All:
        break;
    }
    return "all time";
}

void printScoresUsage(FILE* out) {
    std::fprintf(out, "usage:\n%s", scoresUsage());
}

}  // namespace

const char* scoresUsage() {
    return "  bbshost scores DIR [--week|--month|--all]\n"
           "                                           the best ten of a period (default week)\n";
}

int runScoresCommand(int argc, char** argv) {
    CommandArgs args;
    std::string why;
    // `why` still empty after a refusal means the words parsed but their number was wrong, and the
    // text is chosen below. Help excuses a missing DIR, but not two periods.
    if (!parseCommandArgs(argc, argv, 1, {}, {"--week", "--month", "--all"}, args, why) ||
        (!args.help && args.positional.size() != 1) || args.flags.size() > 1) {
        if (why.empty())
            why = args.flags.size() > 1 ? "one period only" : "DIR is the board's data directory";
        std::fprintf(stderr, "bbshost scores: %s\n", why.c_str());
        printScoresUsage(stderr);
        return 2;
    }
    if (args.help) {
        printScoresUsage(stdout);
        return 0;
    }
    ScorePeriod period = ScorePeriod::Week;
    // At most one flag is left by now; substr(2) takes off the dashes, so "--month" is parsed as
    // "month". Without a flag the week stands.
    if (!args.flags.empty()) parseScorePeriod(args.flags.begin()->substr(2), period);
    const std::string& dir = args.positional[0];
    std::string cause;
    std::vector<health::PeriodScore> best;
    // The order matters: the scores are asked for only once the directory has passed as a board's.
    // Either failure leaves its text in `cause` and ends with 1, while bad arguments end with 2.
    if (!isBoardDirectory(dir, cause) ||
        !bestOfPeriod(dir, period, static_cast<int64_t>(std::time(nullptr)), best, cause)) {
        std::fprintf(stderr, "bbshost scores: %s\n", cause.c_str());
        return 1;
    }
    const std::time_t since = static_cast<std::time_t>(periodStart(period, std::time(nullptr)));
    char start[32] = "";
    // For all time `start` stays empty and the heading has no date; otherwise the period's start
    // is shown in local time.
    if (period != ScorePeriod::All)
        std::strftime(start, sizeof start, " (since %a %Y-%m-%d %H:%M)", std::localtime(&since));
    std::printf("The best of %s%s:\n", periodTitle(period), start);
    if (best.empty()) std::printf("  nobody has won points yet\n");
    int rank = 0;
    // The rank is just the position in the list as delivered, counted from 1, so players with
    // equal points still get different ranks. The width 29 pads a shorter user-ID and does not cut
    // a longer one.
    for (const health::PeriodScore& score : best)
        std::printf("  %2d. %-29s %6ld %-6s  %4ld %s\n", ++rank, score.userId.c_str(), score.points,
                    score.points == 1 ? "point" : "points", score.answers,
                    score.answers == 1 ? "answer" : "answers");
    return 0;
}

}  // namespace server
