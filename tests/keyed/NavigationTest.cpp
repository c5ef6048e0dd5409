// Reading through the real layer: Get Equal, First, Last, Next, Previous on the quiz's files,
// the key-only walk down the totals, and reads at a physical position.
#include <cstring>

#include "tests/keyed/KeyedTestSupport.h"

namespace {

using namespace keyedtest;

class Navigate : public ::testing::Test {
protected:
    void SetUp() override {
        keyed::setFailureHandler(recordingHandler);
        clearFailures();
        createPlayerFile(dir.path(PLAYER_FILE_NAME));
        createQuestionFile(dir.path("QZMOOT00.DAT"));
        players = keyed::open(dir.path(PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
        questions = keyed::open(dir.path("QZMOOT00.DAT").c_str(), QUESTION_RECORD_LENGTH);
        ASSERT_NE(players, nullptr);
        ASSERT_NE(questions, nullptr);
    }
    void TearDown() override {
        keyed::close(players);
        keyed::close(questions);
        EXPECT_TRUE(failures().empty())
            << failures().front().operation << " " << failures().front().status;
    }

    void addPlayers(std::initializer_list<std::pair<const char*, int32_t>> list) {
        keyed::select(players);
        for (const auto& [id, total] : list) {
            PlayerRecord player = makePlayer(id, total);
            ASSERT_EQ(keyed::insert(&player), 1) << id;
        }
        keyed::restore();
    }

    // The user-IDs in the order of the walk the best list takes: Get Last on key 1, then
    // key-only Get Previous, current position and a read at that position.
    std::vector<std::string> walkDownTotals() {
        std::vector<std::string> seen;
        keyed::select(players);
        PlayerRecord player;
        if (keyed::obtain(&player, nullptr, PLAYER_KEY_TOTAL, GET_LAST)) {
            seen.push_back(player.userId);
            while (keyed::query(GET_PREVIOUS_KEY_ONLY)) {
                std::memset(&player, 0, sizeof player);
                EXPECT_EQ(keyed::getAtPosition(&player, keyed::currentPosition(), PLAYER_KEY_TOTAL),
                          1);
                seen.push_back(player.userId);
            }
            EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_END_OF_FILE);
        }
        keyed::restore();
        return seen;
    }

    TempDir dir;
    keyed::KeyedFile players = nullptr;
    keyed::KeyedFile questions = nullptr;
};

// Get last and get equal on question numbers.
TEST_F(Navigate, LastAndEqualOnNumbers) {
    keyed::select(questions);
    QuestionRecord record = makeQuestion(0, "", "");
    EXPECT_EQ(keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, GET_LAST), 0) << "empty file";
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_END_OF_FILE);
    // Inserted out of order so that the highest number is not the highest position.
    for (int16_t number : {3, 1, 300, 2, -4, 256}) {
        QuestionRecord question =
            makeQuestion(number, ("question " + std::to_string(number)).c_str(), "answer");
        ASSERT_EQ(keyed::insert(&question), 1);
    }
    ASSERT_EQ(keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, GET_LAST), 1);
    EXPECT_EQ(record.number, 300);
    EXPECT_STREQ(record.question, "question 300");

    QuestionRecord key = makeQuestion(256, "", "");
    ASSERT_EQ(keyed::obtain(&record, &key.number, QUESTION_KEY_NUMBER, GET_EQUAL), 1);
    EXPECT_STREQ(record.question, "question 256");

    ASSERT_EQ(keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, keyed::OP_GET_FIRST), 1);
    EXPECT_EQ(record.number, -4) << "integer keys order as signed numbers";
    keyed::restore();
}

// Obtain that finds nothing leaves the record alone.
TEST_F(Navigate, MissLeavesRecord) {
    addPlayers({{"Alice", 5}});
    keyed::select(players);
    PlayerRecord record = makePlayer("untouched", 77);
    PlayerRecord key = makePlayer("Bob", 0);
    EXPECT_EQ(keyed::obtain(&record, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_KEY_NOT_FOUND);
    EXPECT_STREQ(record.userId, "untouched");
    EXPECT_EQ(record.total, 77);
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST), 1);
    EXPECT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, keyed::OP_GET_NEXT), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_END_OF_FILE);
    EXPECT_STREQ(record.userId, "Alice");
    keyed::restore();
}

// Get equal on user-ID ignores bytes after the terminator and case.
TEST_F(Navigate, EqualUserIdIgnoresTail) {
    addPlayers({{"Alice", 5}, {"Bob", 7}, {"Bobby", 9}, {"", 1}});
    struct Case {
        const char* bytes;  // the key as given, possibly with bytes after the terminator
        std::size_t length;
        const char* found;  // null: not found
    };
    const Case cases[] = {
        {"Bob", 4, "Bob"},
        {"Bob\0zzzzzzzzzzzzz", 18, "Bob"},
        {"Bob\0y\xff\x80", 8, "Bob"},
        {"BOB", 4, "Bob"},
        {"bobBY\0Bob", 10, "Bobby"},
        {"aLiCe", 6, "Alice"},
        {"Bo", 3, nullptr},
        {"Bob ", 5, nullptr},
        {"\0Alice", 7, ""},
    };
    keyed::select(players);
    for (const Case& c : cases) {
        char key[30];
        std::memset(key, '#', sizeof key);
        std::memcpy(key, c.bytes, c.length);
        PlayerRecord record = makePlayer("untouched", -1);
        const int16_t found = keyed::obtain(&record, key, PLAYER_KEY_USER_ID, GET_EQUAL);
        if (c.found) {
            EXPECT_EQ(found, 1) << c.bytes;
            EXPECT_STREQ(record.userId, c.found) << c.bytes;
        } else {
            EXPECT_EQ(found, 0) << c.bytes;
            EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_KEY_NOT_FOUND);
        }
    }
    keyed::restore();
}

// Text keys order bytes as unsigned.
TEST_F(Navigate, TextKeysUnsigned) {
    addPlayers({{"zz", 1}, {"\x80Zed", 2}, {"\xff", 3}, {"a", 4}});
    keyed::select(players);
    PlayerRecord record;
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_USER_ID, GET_LAST), 1);
    EXPECT_STREQ(record.userId, "\xff");
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_USER_ID, keyed::OP_GET_PREVIOUS), 1);
    EXPECT_STREQ(record.userId, "\x80Zed");
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_USER_ID, keyed::OP_GET_PREVIOUS), 1);
    EXPECT_STREQ(record.userId, "zz");
    keyed::restore();
}

// Get last on totals gives a highest total.
TEST_F(Navigate, LastTotalIsHighest) {
    addPlayers({{"a", 10}, {"b", 40}, {"c", -3}, {"d", 25}});
    keyed::select(players);
    PlayerRecord record;
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST), 1);
    EXPECT_STREQ(record.userId, "b");
    EXPECT_EQ(record.total, 40);
    keyed::restore();
}

// Walk down totals reaches every player with equal totals.
TEST_F(Navigate, WalkDownEqualTotals) {
    addPlayers({{"a", 20}, {"b", 10}, {"c", 20}, {"d", 5}, {"e", 20}, {"f", 10}});
    // Equal totals in descending position order, as Get Previous walks them.
    EXPECT_EQ(walkDownTotals(), (std::vector<std::string>{"e", "c", "a", "f", "b", "d"}));
}

// Walk up totals with get next visits duplicates by position.
TEST_F(Navigate, WalkUpByPosition) {
    addPlayers({{"a", 20}, {"b", 10}, {"c", 20}, {"d", 5}});
    keyed::select(players);
    PlayerRecord record;
    std::vector<std::string> seen;
    for (int16_t op = keyed::OP_GET_FIRST; keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, op);
         op = keyed::OP_GET_NEXT)
        seen.push_back(record.userId);
    EXPECT_EQ(seen, (std::vector<std::string>{"d", "b", "a", "c"}));
    keyed::restore();
}

// Update that changes total moves the record in total order.
TEST_F(Navigate, UpdateMovesInOrder) {
    addPlayers({{"a", 30}, {"b", 20}, {"c", 10}});
    keyed::select(players);
    PlayerRecord record;
    PlayerRecord key = makePlayer("c", 0);
    ASSERT_EQ(keyed::obtain(&record, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 1);
    record.total = 25;
    ASSERT_EQ(keyed::update(&record), 1);
    keyed::restore();
    EXPECT_EQ(walkDownTotals(), (std::vector<std::string>{"a", "c", "b"}));

    keyed::select(players);
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST), 1);
    record.total = 0;
    ASSERT_EQ(keyed::update(&record), 1);
    // The updated record stays current; a walk on from it starts at its new place.
    EXPECT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, keyed::OP_GET_PREVIOUS), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_END_OF_FILE);
    keyed::restore();
    EXPECT_EQ(walkDownTotals(), (std::vector<std::string>{"c", "b", "a"}));
}

// Get at position makes its key the path.
TEST_F(Navigate, AtPositionSetsPath) {
    addPlayers({{"a", 3}, {"b", 1}, {"c", 2}});
    keyed::select(players);
    PlayerRecord record;
    PlayerRecord key = makePlayer("c", 0);
    ASSERT_EQ(keyed::obtain(&record, key.userId, PLAYER_KEY_USER_ID, GET_EQUAL), 1);
    const int32_t positionOfC = keyed::currentPosition();
    EXPECT_GT(positionOfC, 0);
    // Read again on key 1: the next key-only Get Previous follows the totals, not the user-IDs.
    ASSERT_EQ(keyed::getAtPosition(&record, positionOfC, PLAYER_KEY_TOTAL), 1);
    ASSERT_EQ(keyed::query(GET_PREVIOUS_KEY_ONLY), 1);
    ASSERT_EQ(keyed::getAtPosition(&record, keyed::currentPosition(), PLAYER_KEY_TOTAL), 1);
    EXPECT_STREQ(record.userId, "b");
    PlayerRecord untouched = makePlayer("untouched", 0);
    EXPECT_EQ(keyed::getAtPosition(&untouched, 999, PLAYER_KEY_TOTAL), 0);
    EXPECT_STREQ(untouched.userId, "untouched");
    keyed::restore();
}

// Next and previous without a current record say invalid positioning.
TEST_F(Navigate, NextWithoutCurrent) {
    addPlayers({{"a", 3}});
    keyed::close(players);  // the insert made its record current; a fresh handle has none
    players = keyed::open(dir.path(PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
    PlayerRecord record = makePlayer("untouched", 0);
    EXPECT_EQ(keyed::currentPosition(), 0);
    EXPECT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, keyed::OP_GET_NEXT), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_INVALID_POSITIONING);
    EXPECT_EQ(keyed::query(GET_PREVIOUS_KEY_ONLY), 0);
    EXPECT_EQ(keyed::lastStatus(), keyed::STATUS_INVALID_POSITIONING);
    EXPECT_STREQ(record.userId, "untouched");
    keyed::restore();
}

// Key only operations move without reading data.
TEST_F(Navigate, KeyOnlyReadsNoData) {
    addPlayers({{"a", 3}, {"b", 9}});
    keyed::select(players);
    PlayerRecord record = makePlayer("untouched", 0);
    ASSERT_EQ(keyed::obtain(&record, nullptr, PLAYER_KEY_TOTAL, GET_LAST + keyed::OP_KEY_ONLY), 1);
    EXPECT_STREQ(record.userId, "untouched");
    ASSERT_EQ(keyed::getAtPosition(&record, keyed::currentPosition(), PLAYER_KEY_TOTAL), 1);
    EXPECT_STREQ(record.userId, "b");
    keyed::restore();
}

// Bad key number and operation go to the handler.
TEST_F(Navigate, BadKeyOrOperation) {
    keyed::select(players);
    PlayerRecord record;
    EXPECT_EQ(keyed::obtain(&record, nullptr, 2, GET_LAST), 0);
    EXPECT_EQ(keyed::obtain(&record, nullptr, 0, 99), 0);
    EXPECT_EQ(keyed::query(keyed::OP_GET_EQUAL + keyed::OP_KEY_ONLY), 0);
    ASSERT_EQ(failures().size(), 3u);
    EXPECT_EQ(failures()[0].status, keyed::STATUS_INVALID_KEY_NUMBER);
    EXPECT_EQ(failures()[1].status, keyed::STATUS_INVALID_OPERATION);
    EXPECT_EQ(failures()[2].status, keyed::STATUS_INVALID_OPERATION);
    EXPECT_EQ(failures()[0].operation, "OBTAIN");
    clearFailures();
    keyed::restore();
}

// A folded text key longer than the usual user-ID, compared in full.
TEST(LongTextKey, EveryByteCounts) {
    TempDir dir;
    keyed::setFailureHandler(recordingHandler);
    clearFailures();
    std::string cause;
    const std::string path = dir.path("LONG.DAT");
    ASSERT_TRUE(keyed::createFile(path, 400, {{10, 300, keyed::KeyType::Text, false, true}}, cause))
        << cause;
    keyed::KeyedFile file = keyed::open(path.c_str(), 400);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> record(400, 0);
    const std::string stem(290, 'q');
    for (const char* tail : {"abcX", "abcY"}) {
        std::memcpy(record.data() + 10, (stem + tail).c_str(), stem.size() + 5);
        ASSERT_EQ(keyed::insert(record.data()), 1);
    }
    std::string key(300, '\0');
    for (const char* tail : {"ABCY", "abcx"}) {
        std::string wanted = std::string(290, 'Q') + tail;
        std::memcpy(key.data(), wanted.c_str(), wanted.size() + 1);
        ASSERT_EQ(keyed::obtain(record.data(), key.data(), 0, GET_EQUAL), 1) << tail;
        EXPECT_EQ(std::tolower(record[10 + 293]), std::tolower(tail[3]));
    }
    std::memset(record.data() + 10, 'w', 300);  // no terminator: the key ends with its field
    ASSERT_EQ(keyed::insert(record.data()), 1);
    std::memset(key.data(), 'W', 300);
    EXPECT_EQ(keyed::obtain(record.data(), key.data(), 0, GET_EQUAL), 1);
    keyed::close(file);
    EXPECT_TRUE(failures().empty());
}

}  // namespace
