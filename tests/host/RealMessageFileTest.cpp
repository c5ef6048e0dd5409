// The quiz module's shipped QZMOOT.MCV: it parses, holds every option of the module's message
// table with bounds the module accepts, every message of the table, and each message text's
// conversions take exactly the argument kinds the module passes.
#include <gtest/gtest.h>

#include "platform/host/Formatter.h"
#include "platform/host/MessageFile.h"
#include "records/MessageTable.h"
#include "tests/testhost/MessageSignatures.h"
#include "tests/testhost/NumberedMessageFile.h"

namespace {

class RealMcv : public testing::Test {
protected:
    void SetUp() override {
        host::MessageFileError error;
        ASSERT_TRUE(host::loadMessageFile(QZMOOT_MCV_PATH, file, error)) << error.text();
    }
    MessageFile file;
};

struct OptionNeed {
    int number;
    host::EntryKind kind;
    int16_t min, max;  // the bounds the module asks numericOption for
};

std::vector<OptionNeed> optionsTheModuleReads() {
    std::vector<OptionNeed> needs;
    for (const EntrySpec& spec : QZMOOT_ENTRIES)
        if (spec.kind != EntryKind::Message)
            needs.push_back({spec.number, spec.kind, spec.min, spec.max});
    return needs;
}

// Holds every option with a value the module accepts.
TEST_F(RealMcv, EveryOptionAccepted) {
    for (const OptionNeed& need : optionsTheModuleReads()) {
        auto found = file.entries.find(static_cast<int16_t>(need.number));
        ASSERT_NE(found, file.entries.end()) << "option " << need.number << " missing";
        const host::MessageEntry& entry = found->second;
        EXPECT_EQ(entry.kind, need.kind) << "option " << need.number;
        if (need.kind != host::EntryKind::Number) continue;
        EXPECT_GE(entry.numberValue, need.min) << "option " << need.number;
        EXPECT_LE(entry.numberValue, need.max) << "option " << need.number;
        EXPECT_GE(entry.min, need.min)
            << "option " << need.number << ": the file allows values the module refuses";
        EXPECT_LE(entry.max, need.max)
            << "option " << need.number << ": the file allows values the module refuses";
    }
}

// Every message is present and its conversions fit its arguments.
TEST_F(RealMcv, MessagesFitArguments) {
    for (const auto& [number, signature] : testhost::messageSignatures()) {
        auto found = file.entries.find(static_cast<int16_t>(number));
        if (found == file.entries.end()) {
            ADD_FAILURE() << "message " << number << " missing";
            continue;
        }
        EXPECT_EQ(found->second.kind, host::EntryKind::Message) << "entry " << number;
        std::string kinds, problem;
        EXPECT_TRUE(host::formatArgumentKinds(found->second.value.c_str(), kinds, problem))
            << "message " << number << " (line " << found->second.line << "): " << problem;
        EXPECT_EQ(kinds, signature) << "message " << number << " (line " << found->second.line
                                    << ") takes other arguments than the module passes";
    }
}

// Holds no message the module does not send.
TEST_F(RealMcv, NoUnsentMessage) {
    for (const auto& [number, entry] : file.entries)
        if (entry.kind == host::EntryKind::Message) {
            EXPECT_TRUE(testhost::messageSignatures().count(number))
                << "message " << number << " (" << entry.name << ") is not one the module sends";
        }
}

// Numbered test file round trips through the parser.
TEST_F(RealMcv, NumberedFileRoundTrips) {
    MessageFile numbered = testhost::testMessageFile(file, {{13, "Trivia {x}"}, {43, "NO"}}, true);
    MessageFile reread;
    host::MessageFileError error;
    ASSERT_TRUE(
        host::parseMessageFile(testhost::writeMessageFile(numbered), "NUMBERED.MCV", reread, error))
        << error.text();
    EXPECT_EQ(reread.entries.at(13).value, "Trivia {x}");
    EXPECT_EQ(reread.entries.at(43).numberValue, 0);
    EXPECT_EQ(reread.entries.at(5).numberValue, file.entries.at(5).numberValue);
    EXPECT_EQ(reread.entries.at(5).min, file.entries.at(5).min);
    for (const auto& [number, entry] : reread.entries)
        if (entry.kind == host::EntryKind::Message) {
            EXPECT_EQ(entry.value, testhost::numberedMessageText(number));
        }
}

}  // namespace
