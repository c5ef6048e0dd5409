// `bbshost questions import|lint|export|stats`: question packs in and out of a board's rooms,
// and the figures of how its questions play. Works on the data directory while the board runs.
#include <algorithm>
#include <cstdio>

#include "board/admin/CommandArgs.h"
#include "board/admin/Commands.h"
#include "platform/keyed/DurableFile.h"
#include "questions/PackLoad.h"
#include "questions/ProgressLine.h"
#include "questions/QuestionStats.h"
#include "questions/RoomQuestions.h"

namespace server {
namespace {

using packs::PACK_CLEAN;
using packs::PACK_PROBLEMS;
using packs::PACK_UNREADABLE;

// One row of the verb table. The words count is checked before run is called, so the run functions
// index args.positional without checks of their own. What run returns becomes the exit status of
// the command.
struct QuestionsVerb {
    const char* name;
    std::size_t words;  // positional words after the verb
    std::set<std::string> valued;
    std::set<std::string> flags;
    int (*run)(const CommandArgs& args);
};

// "1 question", "2 questions".
std::string countOf(long count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Reports the cause on standard error and hands back the status for "nothing was done", so that a
// caller can write return fail(cause).
int fail(const std::string& why) {
    std::fprintf(stderr, "bbshost questions: %s\n", why.c_str());
    return PACK_UNREADABLE;
}

std::string option(const CommandArgs& args, const char* name, const char* fallback) {
    auto found = args.options.find(name);
    return found != args.options.end() ? found->second : fallback;
}

// A missing option becomes "auto", which leaves the format or charset to be told from the pack
// itself.
packs::PackRequest packRequest(const CommandArgs& args, const std::string& path) {
    return {path, option(args, "--format", "auto"), option(args, "--charset", "auto")};
}

// Only for verbs whose first two words are DIR and ROOM. The directory is checked first, so with
// both wrong the cause speaks of the directory.
bool boardAndRoom(const CommandArgs& args, int& room, std::string& cause) {
    if (!packs::isBoardDirectory(args.positional[0], cause)) return false;
    if (packs::parseRoomNumber(args.positional[1], room)) return true;
    cause = "ROOM is a room number from 0 to 9, not " + args.positional[1];
    return false;
}

int runLint(const CommandArgs& args) {
    const std::string& path = args.positional[0];
    packs::LoadedPack pack;
    std::string cause;
    // A lint has no room behind it: an empty question list and room -1 stand in for the ones
    // runImport passes.
    if (!packs::loadPack(packRequest(args, path), {}, -1, pack, cause)) return fail(cause);
    std::printf("%s: %s\n", path.c_str(), pack.description.c_str());
    packs::printProblems(path, pack.problems, stdout);
    // Counts flagged questions, not problems. The two figures can differ, since a problem may also
    // lie on a line that is no question.
    const long failing = std::count(pack.failing.begin(), pack.failing.end(), true);
    std::printf("%s: %s read, %ld with problems, %s\n", path.c_str(),
                countOf(static_cast<long>(pack.read.entries.size()), "question").c_str(), failing,
                countOf(static_cast<long>(pack.problems.size()), "problem").c_str());
    // Decided by the problems and not by the failing count, so a problem outside any question
    // still gives status 1.
    return pack.problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
}

// "as number 7", "as numbers 7 to 9".
std::string numbersText(int first, int last) {
    return first == last ? "as number " + std::to_string(first)
                         : "as numbers " + std::to_string(first) + " to " + std::to_string(last);
}

// "5 left out", "5 left out (3 of them for want of room)".
std::string leftOutText(std::size_t leftOut, std::size_t noRoom) {
    std::string text = std::to_string(leftOut) + " left out";
    if (noRoom > 0) text += " (" + std::to_string(noRoom) + " of them for want of room)";
    return text;
}

// What an import would store, or stored: the questions that passed the checks and fit.
struct ImportCount {
    std::size_t read = 0;     // questions in the pack
    std::size_t passing = 0;  // of them, without a problem
    std::size_t stored = 0;   // of those, stored (or to be stored)
    bool problems = false;    // the checks found any (also on lines that are no question)

    // Both differences are unsigned and rely on stored <= passing <= read. With 10 read, 8 passing
    // and 5 stored, 5 are left out and 3 of them for want of room; the other 2 had problems.
    std::size_t leftOut() const { return read - stored; }
    std::size_t noRoom() const { return passing - stored; }
    int status() const { return problems || leftOut() > 0 ? PACK_PROBLEMS : PACK_CLEAN; }
};

// The count comes by value, so the stored figure worked out here stays a forecast and the caller's
// copy is untouched.
int reportDryRun(int room, int highest, ImportCount count) {
    std::printf("dry run: room %d has room for %s (question numbers go up to %d)\n", room,
                countOf(packs::roomLeft(highest), "more question").c_str(),
                packs::HIGHEST_QUESTION_NUMBER);
    // The smaller of what passed and what fits: with 8 passing and space for 5, 5 would be stored
    // and the report reads "5 left out (3 of them for want of room)".
    count.stored = std::min<std::size_t>(count.passing, packs::roomLeft(highest));
    std::printf("dry run: %s would be stored, %s; nothing was written\n",
                countOf(static_cast<long>(count.stored), "question").c_str(),
                leftOutText(count.leftOut(), count.noRoom()).c_str());
    return count.status();
}

// Reads the room, loads the pack against it, picks the passing questions and then either forecasts
// or stores. Nothing is written before appendRoomQuestions, so each earlier return leaves the room
// as it was.
int runImport(const CommandArgs& args) {
    int room = 0;
    std::string cause;
    if (!boardAndRoom(args, room, cause)) return fail(cause);
    const std::string& dir = args.positional[0];
    const std::string& path = args.positional[2];
    std::vector<packs::RoomQuestion> roomQuestions;
    // The room is read before the pack because loadPack takes its questions as input. The null
    // pointer stands where runExport passes a list for the answers, which an import does not use.
    if (!packs::readRoomQuestions(dir, room, roomQuestions, nullptr, cause)) return fail(cause);
    packs::LoadedPack pack;
    if (!packs::loadPack(packRequest(args, path), roomQuestions, room, pack, cause))
        return fail(cause);
    std::printf("%s into room %d (%s): %s\n", path.c_str(), room,
                countOf(static_cast<long>(roomQuestions.size()), "question").c_str(),
                pack.description.c_str());
    packs::printProblems(path, pack.problems, stdout);
    // These point into pack.read.entries, so the pack must stay alive and its entries unmoved
    // until the append is over.
    std::vector<const packs::PackEntry*> passing;
    for (std::size_t i = 0; i < pack.read.entries.size(); ++i)
        if (packs::entryPasses(pack, static_cast<long>(i)))
            passing.push_back(&pack.read.entries[i]);
    // The stored figure starts at 0 and is filled in later, by the dry run's forecast or by the
    // real append.
    ImportCount count{pack.read.entries.size(), passing.size(), 0, !pack.problems.empty()};
    // The last question's number is taken as the highest in use, which relies on the room's
    // questions being in ascending order. An empty room gives 0.
    if (args.flags.count("--dry-run") != 0)
        return reportDryRun(room, roomQuestions.empty() ? 0 : roomQuestions.back().number, count);

    // Zero means that no number has been given out yet; the callback below sets first once and
    // moves last along with each question.
    int first = 0, last = 0;
    packs::ProgressLine progress("storing question", static_cast<long>(passing.size()),
                                 args.flags.count("--progress") != 0
                                     ? packs::ProgressStyle::EveryStep
                                     : packs::ProgressStyle::Redrawn);
    // The callback turns room numbers into a running count: for numbers 7, 8 and 9 first stays 7
    // and the line shows 1, 2 and 3 of the total.
    count.stored = static_cast<std::size_t>(packs::appendRoomQuestions(
        dir, room, passing,
        [&](int number) {
            if (first == 0) first = number;
            last = number;
            progress.show(number - first + 1);
        },
        cause));
    // The cause tells a failure from a plain zero, since storing nothing because nothing passed or
    // fitted is no error. This needs cause to be still empty when the append begins, so the calls
    // before it must not leave text there on success.
    if (!cause.empty()) {
        std::printf(
            "stored no question in room %d: the import stopped and nothing of it was "
            "kept\n",
            room);
        std::fprintf(stderr, "bbshost questions: stopped: %s\n", cause.c_str());
        return PACK_UNREADABLE;
    }
    // The numbers are named only when something was stored; otherwise first and last are still 0
    // and name no question.
    if (count.stored > 0)
        std::printf("stored %s in room %d %s",
                    countOf(static_cast<long>(count.stored), "question").c_str(), room,
                    numbersText(first, last).c_str());
    else
        std::printf("stored no question in room %d", room);
    std::printf("; %s\n", leftOutText(count.leftOut(), count.noRoom()).c_str());
    return count.status();
}

// The exported text in the charset asked for; JSON stays UTF-8 as its standard says.
bool exportCharset(const CommandArgs& args, packs::PackFormat format, packs::PackCharset& charset,
                   std::string& cause) {
    // The fallback is utf-8 and not auto as for reading: an export has no pack bytes to tell a
    // charset from, and fromBoardText does not accept Auto. An explicit "auto" is therefore
    // refused as well.
    const std::string name = option(args, "--charset", "utf-8");
    if (!packs::parsePackCharset(name, charset) || charset == packs::PackCharset::Auto) {
        cause = "unknown charset " + name + " for export (utf-8, cp437 or latin-1)";
        return false;
    }
    if (format == packs::PackFormat::Json && charset != packs::PackCharset::Utf8) {
        cause = "JSON is written in UTF-8 only";
        return false;
    }
    return true;
}

// Format and charset are settled before the room is read, so a mistyped option fails without
// touching the output file.
int runExport(const CommandArgs& args) {
    int room = 0;
    std::string cause;
    if (!boardAndRoom(args, room, cause)) return fail(cause);
    packs::PackFormat format = packs::PackFormat::Pairs;
    const std::string formatName = option(args, "--format", "pairs");
    if (!packs::parsePackFormat(formatName, format))
        return fail("unknown format " + formatName + " (" + packs::packFormatNames() + ")");
    packs::PackCharset charset = packs::PackCharset::Utf8;
    if (!exportCharset(args, format, charset, cause)) return fail(cause);
    // The two lists run in parallel: answers[i] belongs to questions[i].
    std::vector<packs::RoomQuestion> questions;
    std::vector<std::string> answers;
    if (!packs::readRoomQuestions(args.positional[0], room, questions, &answers, cause))
        return fail(cause);
    std::vector<packs::PackEntry> entries;
    // The entry's line field carries the question's number in the room here, so a problem reported
    // by writePack names the question and not a line of text.
    for (std::size_t i = 0; i < questions.size(); ++i)
        entries.push_back({questions[i].question, answers[i], questions[i].number});
    std::vector<packs::PackProblem> problems;
    const std::string utf8 = packs::writePack(entries, format, problems);
    std::string out = utf8, board;
    // fromBoardText starts from CP437, so the text goes from UTF-8 to board text and from there to
    // the charset asked for. A UTF-8 export skips both steps and is written as writePack gave it.
    if (charset != packs::PackCharset::Utf8) {
        packs::toBoardText(utf8, board);
        if (const int missing = packs::fromBoardText(board, charset, out); missing > 0)
            std::fprintf(stderr, "bbshost questions: %s %s no %s form and %s '?'\n",
                         countOf(missing, "character").c_str(), missing == 1 ? "has" : "have",
                         packs::packCharsetName(charset), missing == 1 ? "is" : "are");
    }
    // With "-", also the default, the pack itself goes to standard output. That is why the
    // messages of an export go to standard error: mixed in, they would become part of the pack.
    const std::string target = option(args, "--output", "-");
    if (target == "-") {
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else if (!keyed::writeFileDurably(target, out, keyed::ExistingFile::Replace, cause,
                                        keyed::modeOfNewFile())) {
        return fail(cause);
    }
    for (const packs::PackProblem& problem : problems)
        std::fprintf(stderr, "question %ld left out: %s\n", problem.line, problem.text.c_str());
    // The subtraction takes each problem as one question left out: 10 entries with 2 problems read
    // "exported 8 of 10 questions". A writePack that reported two problems for one entry would
    // make this figure too low.
    std::fprintf(stderr, "exported %zu of %s of room %d as %s\n", entries.size() - problems.size(),
                 countOf(static_cast<long>(entries.size()), "question").c_str(), room,
                 packs::packFormatName(format));
    // Status 1 does not mean that the output is missing: the questions that could be written are
    // already there.
    return problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
}

// Each row holds the verb, its count of positional words, the options that take a value, the bare
// flags and the function to run. The count must agree with the indexes that function uses:
// runImport reads positional[2], so import needs 3. A new option has to be listed here to be
// accepted, and in the usage text to be found.
const QuestionsVerb VERBS[] = {
    {"import", 3, {"--format", "--charset"}, {"--dry-run", "--progress"}, runImport},
    {"lint", 1, {"--format", "--charset"}, {}, runLint},
    {"export", 2, {"--format", "--charset", "--output"}, {}, runExport},
    {"stats", 1, {"--room", "--min-asked"}, {"--worst", "--easy"}, runQuestionStats},
};

const char* const QUESTIONS_DETAILS =
    "  FORMAT is pairs (the QZLOAD text: question line, answer line), star (Question*Answer),\n"
    "  backtick (Question`Answer), pipe (Question|Answer), blocks (Question:/Answer: lines,\n"
    "  optional Category:/Author:, a blank line between), csv (a header naming question and\n"
    "  answer) or json (an array of {\"question\": ..., \"answer\": ...}); import and lint guess\n"
    "  it from the first lines unless --format is given. CHARSET is utf-8, cp437 or latin-1;\n"
    "  import and lint tell it from the bytes unless --charset is given; export writes UTF-8.\n"
    "  lint and import report every problem with its line and store only what passes.\n"
    "  An import is all or nothing: stopped or killed midway, it leaves the room as it was.\n"
    "  A room holds question numbers up to 32767; what does not fit is left out (--dry-run\n"
    "  says how many fit). --progress writes \"storing question N of M\" to standard error for\n"
    "  each question, also where that is no terminal.\n"
    "  Exit status: 0 clean, 1 problems found or questions left out (the rest stored),\n"
    "  2 nothing was done (unreadable pack, no such board or room, a keyed-layer failure).\n";

// The short form follows a mistake, the long one a request for help. The texts are passed as
// arguments and not as the format, so a percent sign in them would print as it is.
void printQuestionsUsage(FILE* out, bool details) {
    std::fprintf(out, "usage:\n%s%s", questionsUsage(), details ? QUESTIONS_DETAILS : "");
}

}  // namespace

// Ends with a line end, so the details can follow it directly.
const char* questionsUsage() {
    return "  bbshost questions import DIR ROOM FILE [--format F] [--charset C] [--dry-run]\n"
           "                                 [--progress]\n"
           "                                           add a question pack to a room\n"
           "  bbshost questions lint FILE [--format F] [--charset C]\n"
           "                                           check a question pack\n"
           "  bbshost questions export DIR ROOM [--format F] [--charset C] [--output FILE]\n"
           "                                           write a room's questions as a pack\n"
           "  bbshost questions stats DIR [--room N] [--worst|--easy] [--min-asked K]\n"
           "                                           how each question plays\n";
}

// Here argv[1] is the verb and its own arguments start at index 2. Help that was asked for goes to
// standard output with status 0; a missing verb prints the short usage to standard error with
// status 2.
int runQuestionsCommand(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        printQuestionsUsage(argc < 2 ? stderr : stdout, argc >= 2);
        return argc < 2 ? PACK_UNREADABLE : 0;
    }
    for (const QuestionsVerb& verb : VERBS) {
        // The conversion to std::string makes this compare the text; two plain char pointers would
        // compare addresses.
        if (verb.name != std::string(argv[1])) continue;
        CommandArgs args;
        std::string why;
        // The word count is not checked when help is asked for, so "import --help" works without
        // DIR, ROOM and FILE.
        if (!parseCommandArgs(argc, argv, 2, verb.valued, verb.flags, args, why) ||
            (!args.help && args.positional.size() != verb.words)) {
            // An empty reason here means that the arguments parsed but their number was wrong; a
            // reason given by the parser is kept.
            if (why.empty()) why = "wrong number of words for " + std::string(verb.name);
            std::fprintf(stderr, "bbshost questions: %s\n", why.c_str());
            printQuestionsUsage(stderr, false);
            return PACK_UNREADABLE;
        }
        if (args.help) {
            printQuestionsUsage(stdout, true);
            return 0;
        }
        return verb.run(args);
    }
    std::fprintf(stderr, "bbshost questions: unknown command %s\n", argv[1]);
    printQuestionsUsage(stderr, false);
    return PACK_UNREADABLE;
}

}  // namespace server
