// `bbshost questions import|lint|export|stats`: question packs in and out of a board's rooms,
// and the figures of how its questions play. Works on the data directory while the board runs.
#include <cstdio>
#include <fstream>

#include "platform/server/CommandArgs.h"
#include "platform/server/Commands.h"
#include "platform/server/questions/PackLoad.h"
#include "platform/server/questions/ProgressLine.h"
#include "platform/server/questions/QuestionStats.h"
#include "platform/server/questions/RoomQuestions.h"

namespace server {
namespace {

using packs::PACK_CLEAN;
using packs::PACK_PROBLEMS;
using packs::PACK_UNREADABLE;

// Dispatches the verb after `bbshost questions` through the VERBS table, whose rows say how many
// words and which options the verb takes and which function runs it. runQuestionsCommand parses
// and checks the arguments against the row first, so the run functions index `positional` without
// checks of their own. Lint and import share loadPack; import then appends the passing entries to
// the room, and export goes from the room's questions to a written pack. Results go to standard
// output and failures to standard error, and each run function's return value becomes the exit
// status.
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

int fail(const std::string& why) {
    std::fprintf(stderr, "bbshost questions: %s\n", why.c_str());
    return PACK_UNREADABLE;
}

std::string option(const CommandArgs& args, const char* name, const char* fallback) {
    auto found = args.options.find(name);
    return found != args.options.end() ? found->second : fallback;
}

// Left at "auto", a name makes loadPack guess the format or detect the charset.
packs::PackRequest packRequest(const CommandArgs& args, const std::string& path) {
    return {path, option(args, "--format", "auto"), option(args, "--charset", "auto")};
}

// Reads the first two words, so it suits only verbs whose table row asks for at least two, as
// import and export do.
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
    // No room is involved: the empty list leaves duplicates to be found within the pack only, and
    // -1 keeps a room number out of the texts.
    if (!packs::loadPack(packRequest(args, path), {}, -1, pack, cause)) return fail(cause);
    std::printf("%s: %s\n", path.c_str(), pack.description.c_str());
    packs::printProblems(path, pack.problems, stdout);
    // Counts entries, not problems. The two can differ, since one entry may have several problems
    // and a problem may belong to no entry.
    const long failing = std::count(pack.failing.begin(), pack.failing.end(), true);
    std::printf("%s: %s read, %ld with problems, %s\n", path.c_str(),
                countOf(static_cast<long>(pack.read.entries.size()), "question").c_str(), failing,
                countOf(static_cast<long>(pack.problems.size()), "problem").c_str());
    return pack.problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
}

int runImport(const CommandArgs& args) {
    int room = 0;
    std::string cause;
    if (!boardAndRoom(args, room, cause)) return fail(cause);
    const std::string& dir = args.positional[0];
    const std::string& path = args.positional[2];
    const bool dryRun = args.flags.count("--dry-run") != 0;
    std::vector<packs::RoomQuestion> roomQuestions;
    // The room is read before the pack because loadPack compares the new questions with those
    // already there.
    if (!packs::readRoomQuestions(dir, room, roomQuestions, nullptr, cause)) return fail(cause);
    packs::LoadedPack pack;
    if (!packs::loadPack(packRequest(args, path), roomQuestions, room, pack, cause))
        return fail(cause);
    std::printf("%s into room %d (%s): %s\n", path.c_str(), room,
                countOf(static_cast<long>(roomQuestions.size()), "question").c_str(),
                pack.description.c_str());
    packs::printProblems(path, pack.problems, stdout);
    // These pointers lead into pack.read.entries, so `pack` must stay unchanged until
    // appendRoomQuestions has returned.
    std::vector<const packs::PackEntry*> passing;
    for (std::size_t i = 0; i < pack.read.entries.size(); ++i)
        if (packs::entryPasses(pack, static_cast<long>(i)))
            passing.push_back(&pack.read.entries[i]);
    const std::size_t leftOut = pack.read.entries.size() - passing.size();
    // Leaves only after the room and the pack have been read and checked, so a dry run reports the
    // same problems as a real one.
    if (dryRun) {
        std::printf("dry run: %s would be stored, %zu left out; nothing was written\n",
                    countOf(static_cast<long>(passing.size()), "question").c_str(), leftOut);
        return pack.problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
    }
    int first = 0, last = 0;
    packs::ProgressLine progress("storing question", static_cast<long>(passing.size()));
    long done = 0;
    const int stored = packs::appendRoomQuestions(
        dir, room, passing,
        [&](int number) {
            // Zero means that no number has been seen yet; the first call sets `first`, and each
            // call moves `last` on.
            if (first == 0) first = number;
            last = number;
            progress.show(++done);
        },
        cause);
    if (stored > 0)
        std::printf("stored %s in room %d as numbers %d to %d", countOf(stored, "question").c_str(),
                    room, first, last);
    else
        std::printf("stored no question in room %d", room);
    // Adds the entries that passed but were not stored to those that failed the checks: of 10
    // entries with 2 failing and 5 stored, 2 + 8 - 5 = 5 are left out.
    std::printf("; %zu left out\n", leftOut + passing.size() - static_cast<std::size_t>(stored));
    // The text in `cause`, not the stored count, tells that storing stopped early, so a run can
    // report stored questions and still return PACK_UNREADABLE. This needs `cause` to be empty
    // after the successful calls above, which share it.
    if (!cause.empty()) {
        std::fprintf(stderr, "bbshost questions: stopped: %s\n", cause.c_str());
        return PACK_UNREADABLE;
    }
    return pack.problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
}

// The exported text in the charset asked for; JSON stays UTF-8 as its standard says.
bool exportCharset(const CommandArgs& args, packs::PackFormat format, packs::PackCharset& charset,
                   std::string& cause) {
    const std::string name = option(args, "--charset", "utf-8");
    // parsePackCharset accepts "auto", but an export has no pack bytes to detect a charset from,
    // so it is refused here.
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
    std::vector<packs::RoomQuestion> questions;
    std::vector<std::string> answers;
    if (!packs::readRoomQuestions(args.positional[0], room, questions, &answers, cause))
        return fail(cause);
    std::vector<packs::PackEntry> entries;
    // `answers` runs parallel to `questions`, so the same index must give a question and its own
    // answer. The question's number goes along as the third value.
    for (std::size_t i = 0; i < questions.size(); ++i)
        entries.push_back({questions[i].question, answers[i], questions[i].number});
    std::vector<packs::PackProblem> problems;
    const std::string utf8 = packs::writePack(entries, format, problems);
    std::string out = utf8, board;
    // fromBoardText takes board text only, so the finished UTF-8 pack is turned into CP437 first.
    // The second step then replaces the UTF-8 held in `out`.
    if (charset != packs::PackCharset::Utf8) {
        packs::toBoardText(utf8, board);
        if (const int missing = packs::fromBoardText(board, charset, out); missing > 0)
            std::fprintf(stderr, "bbshost questions: %d characters have no %s form and are '?'\n",
                         missing, packs::packCharsetName(charset));
    }
    const std::string target = option(args, "--output", "-");
    if (target == "-") {
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        file << out;
        // The flush pushes buffered bytes out, so a full disk shows up here. A file that could not
        // be opened is caught too, because the stream stays in its failed state through the write.
        if (!file.flush()) return fail(target + ": cannot be written");
    }
    // For an export, `line` is printed as the question's number in the room. These messages and
    // the summary go to standard error, so they do not mix with a pack written to standard output.
    for (const packs::PackProblem& problem : problems)
        std::fprintf(stderr, "question %ld left out: %s\n", problem.line, problem.text.c_str());
    // The subtraction takes each problem as one question left out.
    std::fprintf(stderr, "exported %zu of %zu questions of room %d as %s\n",
                 entries.size() - problems.size(), entries.size(), room,
                 packs::packFormatName(format));
    return problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
}

// The word count must cover the highest `positional` index its function reads: runImport uses 0 to
// 2 and so has 3. An option missing from both sets of a row is not known to that verb's parse.
const QuestionsVerb VERBS[] = {
    {"import", 3, {"--format", "--charset"}, {"--dry-run"}, runImport},
    {"lint", 1, {"--format", "--charset"}, {}, runLint},
    {"export", 2, {"--format", "--charset", "--output"}, {}, runExport},
    {"stats", 1, {"--room", "--min-asked"}, {"--worst", "--easy"}, runQuestionStats},
};

// Shown for help only; a mistake in the arguments gets the short usage, so its message is not
// buried.
const char* const QUESTIONS_DETAILS =
    "  FORMAT is pairs (the QZLOAD text: question line, answer line), star (Question*Answer),\n"
    "  backtick (Question`Answer), pipe (Question|Answer), blocks (Question:/Answer: lines,\n"
    "  optional Category:/Author:, a blank line between), csv (a header naming question and\n"
    "  answer) or json (an array of {\"question\": ..., \"answer\": ...}); import and lint guess\n"
    "  it from the first lines unless --format is given. CHARSET is utf-8, cp437 or latin-1;\n"
    "  import and lint tell it from the bytes unless --charset is given; export writes UTF-8.\n"
    "  lint and import report every problem with its line and store only what passes.\n"
    "  Exit status: 0 clean, 1 problems found (those questions left out), 2 unreadable.\n";

void printQuestionsUsage(FILE* out, bool details) {
    std::fprintf(out, "usage:\n%s%s", questionsUsage(), details ? QUESTIONS_DETAILS : "");
}

}  // namespace

const char* questionsUsage() {
    return "  bbshost questions import DIR ROOM FILE [--format F] [--charset C] [--dry-run]\n"
           "                                           add a question pack to a room\n"
           "  bbshost questions lint FILE [--format F] [--charset C]\n"
           "                                           check a question pack\n"
           "  bbshost questions export DIR ROOM [--format F] [--charset C] [--output FILE]\n"
           "                                           write a room's questions as a pack\n"
           "  bbshost questions stats DIR [--room N] [--worst|--easy] [--min-asked K]\n"
           "                                           how each question plays\n";
}

int runQuestionsCommand(int argc, char** argv) {
    // The argc test comes first, so argv[1] is not read when no verb was given. That case is an
    // error with usage on standard error, while a request for help goes to standard output and
    // returns 0.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        printQuestionsUsage(argc < 2 ? stderr : stdout, argc >= 2);
        return argc < 2 ? PACK_UNREADABLE : 0;
    }
    for (const QuestionsVerb& verb : VERBS) {
        if (verb.name != std::string(argv[1])) continue;
        CommandArgs args;
        std::string why;
        // Parsing starts at index 2, behind the verb. Help lifts the word count, so `import
        // --help` works without DIR, ROOM and FILE.
        if (!parseCommandArgs(argc, argv, 2, verb.valued, verb.flags, args, why) ||
            (!args.help && args.positional.size() != verb.words)) {
            // An empty `why` means the parser had no complaint of its own, which leaves the word
            // count as the cause.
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
