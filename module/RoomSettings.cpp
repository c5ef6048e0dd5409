// The words of the room settings and the values they stand for.
#include "module/RoomSettings.h"

#include "module/Messages.h"
#include "module/ModuleState.h"
#include "rules/AnswerMatch.h"
#include "rules/FreshDraw.h"

namespace {

struct SettingWord {
    const char* word;
    int16_t value;
};

constexpr SettingWord DRAW_WORDS[] = {{"random", DRAW_RANDOM}, {"fresh", DRAW_FRESH}};
constexpr SettingWord RULE_WORDS[] = {{"exact", ANSWER_RULE_EXACT},
                                      {"lenient", ANSWER_RULE_LENIENT}};

// Returns the value of the first table word that sameText accepts. COUNT follows from the table,
// but `allowed` is only text for the error message and must be kept in step with the words by
// hand.
template <int COUNT>
int16_t settingOf(int16_t option, const SettingWord (&words)[COUNT], const char* allowed) {
    const char* text = stringOption(option);
    for (const SettingWord& word : words)
        if (sameText(text, word.word)) return word.value;
    fatalError("QUIZMOOT: Option %d is \"%s\"; it takes %s", option, text, allowed);
}

}  // namespace

void readRoomSettings() {
    drawMode = settingOf(OPT_DRAW_MODE, DRAW_WORDS, "random or fresh");
    // Room g reads option OPT_ANSWER_RULE_0 + g, so the rule options must be numbered
    // consecutively in room order.
    for (int16_t g = 0; g < ROOM_COUNT; ++g)
        gameSlots[g].answerRule =
            settingOf(static_cast<int16_t>(OPT_ANSWER_RULE_0 + g), RULE_WORDS, "exact or lenient");
}
