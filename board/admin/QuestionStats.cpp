// The question figures as a table, with each question's text read from its room's file.
#include "board/admin/QuestionStats.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "board/DataDirectory.h"
#include "platform/host/QuestionHealth.h"
#include "questions/PackText.h"
#include "questions/RoomQuestions.h"

namespace server {
namespace {

constexpr long DEFAULT_MIN_ASKED = 3;
constexpr std::size_t SHOWN_QUESTION = 44;

int fail(const std::string& why) {
    std::fprintf(stderr, "bbshost questions stats: %s\n", why.c_str());
    return 2;
}

// Accepts plain digits from 1 to 999999. The limit of six characters keeps std::stol from
// overflowing, and the digit check keeps out signs and spaces. "0" passes both but is refused by
// the last line.
bool parseCount(const std::string& text, long& value) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stol(text);
    return value >= 1;
}

// The start of a question's text as UTF-8 for the terminal.
std::string shownQuestion(const std::map<int, std::string>& texts, int number) {
    auto found = texts.find(number);
    if (found == texts.end()) return "(no such question in the room now)";
    std::string board = found->second;
    // A text of 60 bytes becomes its first 41 and three dots, 44 in all. The cut comes before the
    // conversion, so it cannot split a UTF-8 sequence.
    if (board.size() > SHOWN_QUESTION) board = board.substr(0, SHOWN_QUESTION - 3) + "...";
    std::string out;
    packs::fromBoardText(board, packs::PackCharset::Utf8, out);
    return out;
}

// The minimum of askings counts only with --worst or --easy; the plain listing shows a question
// asked once too. With the default of 3, a question asked twice and never solved is not among the
// worst, while one asked 5 times and solved 5 times without a hint is easy.
bool wanted(const health::QuestionFigures& figures, bool worst, bool easy, long minAsked) {
    if (!worst && !easy) return true;
    if (figures.asked < minAsked) return false;
    if (worst) return figures.solved == 0;
    return figures.solvedWithoutHint == figures.asked;
}

}  // namespace

int runQuestionStats(const CommandArgs& args) {
    const std::string& dir = args.positional[0];
    std::string cause;
    if (!isBoardDirectory(dir, cause)) return fail(cause);
    // -1 stands for no --room given; it cannot clash with a typed room, which is 0 to 9.
    int room = -1;
    if (auto given = args.options.find("--room");
        given != args.options.end() && !packs::parseRoomNumber(given->second, room))
        return fail("--room takes a room number from 0 to 9");
    long minAsked = DEFAULT_MIN_ASKED;
    if (auto given = args.options.find("--min-asked");
        given != args.options.end() && !parseCount(given->second, minAsked))
        return fail("--min-asked takes a count of at least 1");
    const bool worst = args.flags.count("--worst") != 0;
    const bool easy = args.flags.count("--easy") != 0;
    if (worst && easy) return fail("--worst or --easy, not both");

    std::vector<health::QuestionFigures> figures;
    const std::filesystem::path path = std::filesystem::path(dir) / health::HEALTH_FILE_NAME;
    // A missing file is no error: the figures stay empty, and the heading is followed by the note
    // that nothing has been asked yet.
    if (std::filesystem::exists(path)) {
        health::HealthFile* file = health::openHealthFile(path.string(), cause);
        const bool ok = file != nullptr && health::questionFigures(file, room, figures, cause);
        health::closeHealthFile(file);
        if (!ok) return fail(cause);
    }
    std::map<int, std::map<int, std::string>> texts;  // room -> number -> question
    std::printf("room  no.  asked  solved  hints  given  forced  question\n");
    long shown = 0;
    for (const health::QuestionFigures& f : figures) {
        if (!wanted(f, worst, easy, minAsked)) continue;
        // A room's questions are read when its first row is shown, so rooms with no row cost
        // nothing. The lookup texts[f.room] in the print below creates the entry even if the read
        // gave nothing, so it is not tried again for the next row.
        if (!texts.count(f.room)) {
            std::vector<packs::RoomQuestion> questions;
            std::string ignored;
            // The result is not checked: with no text found, the row still prints its figures and
            // shownQuestion says that the question is not there.
            packs::readRoomQuestions(dir, f.room, questions, nullptr, ignored);
            for (const packs::RoomQuestion& q : questions) texts[f.room][q.number] = q.question;
        }
        // Rounded to the nearest whole by adding half the divisor: 2 solved of 3 asked is (200 +
        // 1) / 3 = 67. No askings give 0 instead of a division by zero.
        const long percent = f.asked > 0 ? (100 * f.solved + f.asked / 2) / f.asked : 0;
        // The dash is padded to the five places that %5.1f fills, so the columns line up. A
        // question never solved has no mean to show.
        char hints[16] = "    -";
        if (f.solved > 0) std::snprintf(hints, sizeof hints, "%5.1f", f.meanHintsAtSolve);
        std::printf("%4d %4d  %5ld  %5ld%%  %s  %5ld  %6ld  %s\n", f.room, f.number, f.asked,
                    percent, hints, f.givenAway, f.forced,
                    shownQuestion(texts[f.room], f.number).c_str());
        ++shown;
    }
    if (shown == 0)
        std::printf("  (%s)\n", figures.empty() ? "no question has been asked yet"
                                                : "no question fits the choice");
    return 0;
}

}  // namespace server
