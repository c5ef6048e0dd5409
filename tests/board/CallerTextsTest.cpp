// The table of the board's caller texts: each part to fill in is marked once and is filled, and
// the sentences that SSH sends as a disconnect message or banner carry no line end.
#include "board/CallerTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using server::CallerText;
using server::callerText;

TEST(CallerTexts, PartsFilledOnce) {
    int withPart = 0;
    for (const server::CallerTextEntry& entry : server::CALLER_TEXTS) {
        const std::string text = entry.text;
        const std::size_t at = text.find("{}");
        if (at == std::string::npos) {
            EXPECT_EQ(callerText(entry.id, "X"), text);
            continue;
        }
        ++withPart;
        EXPECT_EQ(text.find("{}", at + 1), std::string::npos) << text;
        const std::string filled = callerText(entry.id, "X");
        EXPECT_EQ(filled, text.substr(0, at) + "X" + text.substr(at + 2));
    }
    EXPECT_EQ(withPart, 7);
    EXPECT_EQ(callerText(CallerText::Welcome, "Ann"), "Welcome aboard, Ann!\r");
}

TEST(CallerTexts, SshSentencesOneLine) {
    for (CallerText id : {CallerText::SignupClosed, CallerText::CheckSlowed, CallerText::Throttled,
                          CallerText::TooManyFailures, CallerText::PromptPassword}) {
        const std::string text = callerText(id);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

}  // namespace
