// The module tests' fixture: see QuizBoard.h.
#include "tests/module/QuizBoard.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace quiztest {

// Overrides are assigned last, so an entry for 5 or 43 replaces the preset. Changing option 5 does
// not change QuizBoard::tick(), which still advances by TICK_SECONDS per run.
testhost::Options quizOptions(std::map<int, std::string> overrides, int channels) {
    testhost::Options options;
    options.channels = channels;
    options.optionValues[5] = std::to_string(TICK_SECONDS);
    options.optionValues[43] = "NO";  // no logon notice in the way of the expected output
    for (auto& [number, value] : overrides) options.optionValues[number] = value;
    return options;
}

std::string userOf(int channel) {
    return "u" + std::to_string(channel);
}

// The host is built but not started, so a test can add questions and player records before it
// calls start().
QuizBoard::QuizBoard(std::map<int, std::string> overrides, int channels)
    : host(quizOptions(std::move(overrides), channels)) {}

QuizBoard::QuizBoard(testhost::Options options) : host(std::move(options)) {}

void QuizBoard::toMenu(int channel, const std::vector<std::string>& keys) {
    host.logon(channel, userOf(channel), keys);
    host.enter(channel);
    host.discard();
}

// The room number is typed as a main menu line, so toMenu() has to come first.
void QuizBoard::toRoom(int channel, int room, const std::vector<std::string>& keys) {
    toMenu(channel, keys);
    host.type(channel, std::to_string(room));
    host.discard();
}

std::vector<Msg> QuizBoard::reply(int channel, const std::string& line) {
    host.type(channel, line);
    return host.received(channel);
}

std::string QuizBoard::path(const char* fileName) const {
    return (std::filesystem::path(host.folder()) / fileName).string();
}

// Opens the file on each call, so the result reflects what is stored at that moment. An unknown
// user gives nullopt, while a file that cannot be opened throws.
std::optional<PlayerRecord> QuizBoard::player(const std::string& userId) {
    keyed::KeyedFile file = keyed::open(path(PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
    if (file == nullptr) throw std::runtime_error("cannot open the player file");
    char key[30] = {};
    // Copying at most 29 characters into the zeroed buffer keeps the key terminated.
    std::strncpy(key, userId.c_str(), sizeof key - 1);
    PlayerRecord record{};
    // obtain() takes no handle, so it relies on the open() above and must run before close().
    const bool found = keyed::obtain(&record, key, PLAYER_KEY_USER_ID, GET_EQUAL) != 0;
    keyed::close(file);
    if (!found) return std::nullopt;
    return record;
}

void QuizBoard::insertPlayers(const std::vector<PlayerRecord>& records) {
    keyed::KeyedFile file = keyed::open(path(PLAYER_FILE_NAME).c_str(), PLAYER_RECORD_LENGTH);
    if (file == nullptr) throw std::runtime_error("cannot open the player file");
    for (const PlayerRecord& record : records) keyed::insert(&record);
    keyed::close(file);
}

void QuizBoard::insertQuestionRecords(int room, const std::vector<QuestionRecord>& records) {
    keyed::KeyedFile file =
        keyed::open(path(questionFileName(room)).c_str(), QUESTION_RECORD_LENGTH);
    if (file == nullptr) throw std::runtime_error("cannot open a question file");
    for (const QuestionRecord& record : records) keyed::insert(&record);
    keyed::close(file);
}

// Room numbers index gameScores directly, and unlisted rooms stay 0. The total is summed in 32
// bits: scores of 32760 and 5000 give 37760, more than an int16_t holds.
PlayerRecord playerRecord(const std::string& userId, const std::map<int, int16_t>& roomScores) {
    PlayerRecord record{};
    std::strncpy(record.userId, userId.c_str(), sizeof record.userId - 1);
    int32_t total = 0;
    for (const auto& [room, score] : roomScores) {
        record.gameScores[room] = score;
        total += score;
    }
    record.total = total;
    return record;
}

// Matches keep their order, and no match gives an empty vector.
std::vector<Msg> only(const std::vector<Msg>& items, int number) {
    std::vector<Msg> found;
    for (const Msg& item : items)
        if (item.number == number) found.push_back(item);
    return found;
}

}  // namespace quiztest
