// A private board for driving the real QZMOOT.so through the host core without a network: a
// data folder with the module's files, an environment with a manual clock that throws the output
// away (or counts it), and helpers to log callers on and step the clock. Used by the module's
// benchmark and fuzz target.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/HostCore.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"

namespace moduleworld {

// Output is counted, not kept; the clock moves only when the driver says so.
class CountingEnvironment : public host::Environment {
public:
    void deliver(int, std::string_view text) override { deliveredBytes += text.size(); }
    void console(std::string_view) override {}
    void channelMark(int, char) override {}
    int64_t now() override { return clock; }
    [[noreturn]] void fatal(std::string_view text) override {
        std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(text.size()), text.data());
        std::abort();
    }

    int64_t clock = 1'700'000'000;
    std::size_t deliveredBytes = 0;
};

inline void failIf(bool failed, const std::string& what) {
    if (!failed) return;
    std::fprintf(stderr, "module world: %s\n", what.c_str());
    std::exit(2);
}

// Fills a question file with questions 1..count whose answers are "answer<n>".
inline void fillQuestions(const char* fileName, int count) {
    keyed::KeyedFile file = keyed::open(fileName, QUESTION_RECORD_LENGTH);
    failIf(file == nullptr, std::string("cannot open ") + fileName);
    for (int n = 1; n <= count; ++n) {
        QuestionRecord record{};
        record.number = static_cast<int16_t>(n);
        std::snprintf(record.question, sizeof record.question, "Question number %d of %s?", n,
                      fileName);
        std::snprintf(record.answer, sizeof record.answer, "answer %d", n);
        keyed::insert(&record);
    }
    keyed::close(file);
}

// Copies the module's message file, giving every room that it leaves unnamed a name, so that
// all ten rooms play.
inline void copyMessageFileWithTenRooms(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::regex unnamedRoom(
        R"(((?:^|\n)(?:13|16|19|22|25|28|31|34|37|40)\s+GAME(\d)\s+text\s+)\{\})");
    std::ofstream(to, std::ios::binary)
        << std::regex_replace(text.str(), unnamedRoom, "$1{Room $2}");
}

// Makes a fresh data folder below the system's temporary folder with the module's message
// file (all ten rooms named) and definition file from `binDir`, ten question files of
// `questionsPerRoom` questions and an empty player file, and makes it the working folder (the
// module passes bare file names).
inline std::string makeDataFolder(const std::string& binDir, const std::string& tag,
                                  int questionsPerRoom) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("qzmoot-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    copyMessageFileWithTenRooms(fs::path(binDir) / "QZMOOT.MCV", folder / "QZMOOT.MCV");
    fs::copy_file(fs::path(binDir) / "QZMOOT.MDF", folder / "QZMOOT.MDF",
                  fs::copy_options::overwrite_existing);
    failIf(::chdir(folder.c_str()) != 0, "cannot enter " + folder.string());
    std::vector<std::string> made;
    std::string cause;
    failIf(!createQuizFiles(folder.string(), made, cause), folder.string() + ": " + cause);
    for (int g = 0; g < ROOM_COUNT; ++g) fillQuestions(questionFileName(g), questionsPerRoom);
    return folder.string();
}

// Leaves and removes a data folder made by makeDataFolder.
inline void removeDataFolder(const std::string& folder) {
    failIf(::chdir(std::filesystem::temp_directory_path().c_str()) != 0, "cannot leave " + folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Starts the core with `channels` channels and loads the module from `binDir`.
inline void startBoard(CountingEnvironment& environment, int channels, const std::string& binDir) {
    host::startHost(channels, environment);
    std::string cause;
    failIf(host::loadModule(binDir + "/QZMOOT.so", cause) < 0, "cannot load QZMOOT.so: " + cause);
}

// Logs a caller on at `channel` and brings them into the module's main menu.
inline void enterQuiz(int channel, const std::string& userId,
                      const std::vector<std::string>& keys) {
    host::logon(channel, userId, keys);
    host::enterModule(channel, 0);
}

// Moves the clock by `seconds` and runs every timer that has come due.
inline void advance(CountingEnvironment& environment, int seconds) {
    environment.clock += seconds;
    host::runDueTimers();
}

}  // namespace moduleworld
