// Scoring and standings on the player file QZMOOTPL.DAT: awards per room with a running total,
// the own score, and the best list read downward along the key on the total.
#include "module/Scoring.h"

#include "module/Messages.h"
#include "module/TextFields.h"

namespace {

constexpr int BEST_LIST_LENGTH = 10;

// Adds the room scores in 32 bits: ten rooms at 32767 make 327670, far beyond an int16_t.
int32_t sumOfRoomScores(const PlayerRecord& record) {
    int32_t sum = 0;
    for (const Le16& score : record.gameScores) sum += static_cast<int16_t>(score);
    return sum;
}

// Searches whichever file is current, so callers select playerFile first; on a match the record is
// filled for them to read or change.
int16_t findPlayer(PlayerRecord& record, const ChannelEntry& entry) {
    return keyed::obtain(&record, entry.userId, PLAYER_KEY_USER_ID, GET_EQUAL);
}

// A room score plus an award, held at ROOM_SCORE_LIMIT instead of wrapping.
int16_t raisedScore(int16_t score, int16_t points) {
    // Added in 32 bits so the limit can be tested before narrowing: 32760 plus 20 gives 32780,
    // stored as 32767.
    const int32_t raised = static_cast<int32_t>(score) + points;
    return raised > ROOM_SCORE_LIMIT ? ROOM_SCORE_LIMIT : static_cast<int16_t>(raised);
}

void formatBestLine(const PlayerRecord& record) {
    char userId[sizeof record.userId];
    copyField(userId, record.userId);
    int16_t s[ROOM_COUNT];
    for (int g = 0; g < ROOM_COUNT; ++g) s[g] = record.gameScores[g];
    formatMessage(MSG_BEST_LINE, userId, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9],
                  longToText(record.total));
}

}  // namespace

// An entry outside the rooms returns before the file is selected, so that path has nothing to
// restore.
int16_t awardPoints(const ChannelEntry& entry, int16_t points) {
    if (entry.game < 0 || entry.game >= ROOM_COUNT) return 0;
    keyed::select(playerFile);
    PlayerRecord record;
    int16_t stored;
    if (findPlayer(record, entry)) {
        record.gameScores[entry.game] = raisedScore(record.gameScores[entry.game], points);
        // The total is summed afresh rather than raised by points, so it stays equal to the room
        // scores even when the limit cut the award.
        record.total = sumOfRoomScores(record);
        clearBehindText(record.userId, sizeof record.userId);
        stored = keyed::update(&record);
    } else {
        // Clears the other rooms' scores, so the first total equals the first award.
        fillBytes(&record, 0, sizeof record);
        copyTextBounded(record.userId, entry.userId, sizeof record.userId);
        record.firstGame = entry.game;
        record.gameScores[entry.game] = raisedScore(0, points);
        record.total = sumOfRoomScores(record);
        stored = keyed::insert(&record);
    }
    keyed::restore();
    return stored;
}

void showOwnScore(const ChannelEntry& entry) {
    keyed::select(playerFile);
    PlayerRecord record;
    if (findPlayer(record, entry)) {
        const bool inRoom = entry.game >= 0 && entry.game < ROOM_COUNT;
        // Outside a room the room score shows as 0, beside the real total.
        const int16_t roomScore =
            inRoom ? static_cast<int16_t>(record.gameScores[entry.game]) : int16_t{0};
        formatMessage(MSG_OWN_SCORE, roomScore, longToText(record.total));
    } else {
        formatMessage(MSG_NO_SCORE_YET);
    }
    keyed::restore();
}

// Visitors run while playerFile is current; one that selects another file must restore it before
// returning, or the next step reads the wrong file.
int walkBestList(void (*visit)(const PlayerRecord& record, int rank)) {
    keyed::select(playerFile);
    PlayerRecord record;
    int visited = 0;
    if (keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST)) {
        visit(record, visited++);
        // Steps bound the work while visited counts records delivered, so a failed step leaves no
        // gap in the ranks.
        for (int step = 1; step < BEST_LIST_LENGTH; ++step) {
            if (!keyed::query(GET_PREVIOUS_KEY_ONLY)) continue;
            if (keyed::getAtPosition(&record, keyed::currentPosition(), PLAYER_KEY_TOTAL))
                visit(record, visited++);
        }
    }
    keyed::restore();
    return visited;
}

void showBestList() {
    const int shown = walkBestList([](const PlayerRecord& record, int rank) {
        // The head waits for the first record, so an empty file yields only MSG_BEST_EMPTY.
        if (rank == 0) formatMessage(MSG_BEST_HEAD);
        formatBestLine(record);
    });
    formatMessage(shown > 0 ? MSG_BEST_FOOT : MSG_BEST_EMPTY);
}
