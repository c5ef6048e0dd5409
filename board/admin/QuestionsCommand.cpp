// `bbshost questions import|lint|export|stats`: question packs in and out of a board's rooms,
// and the figures of how its questions play. Works on the data directory while the board runs.
#include <algorithm>
#include <cstdio>

#include "board/QuestionSources.h"
#include "board/admin/CommandArgs.h"
#include "board/admin/Commands.h"
#include "board/admin/QuestionStats.h"
#include "board/admin/QuestionsCommandParts.h"
#include "board/admin/QuestionsFetch.h"
#include "board/admin/QuestionsImport.h"
#include "platform/keyed/DurableFile.h"
#include "questions/PackLoad.h"
#include "questions/RoomAlternates.h"
#include "questions/RoomQuestions.h"

namespace server {
namespace {

using packs::PACK_CLEAN;
using packs::PACK_PROBLEMS;
using packs::PACK_UNREADABLE;

// One row of the VERBS table: runQuestionsCommand uses it to parse the arguments and check the
// number of words before it calls `run`. The run functions therefore index `positional` without
// checking its size.
struct QuestionsVerb {
    const char* name;
    std::size_t words;  // positional words after the verb
    std::set<std::string> valued;
    std::set<std::string> flags;
    int (*run)(const CommandArgs& args);
    const char* wordless = nullptr;  // a flag with which the verb takes no words
};

int runLint(const CommandArgs& args) {
    const std::string& path = args.positional[0];
    packs::PackRequest request;
    packs::LoadedPack pack;
    std::string cause;
    if (!packRequest(args, path, request, cause) || !packs::loadPack(request, {}, -1, pack, cause))
        return fail(cause);
    std::printf("%s: %s\n", path.c_str(), pack.description.c_str());
    packs::printProblems(path, pack, stdout);
    // Counts questions marked as failing, while the summary's last figure counts the problems
    // themselves; the two numbers need not agree.
    const long failing = std::count(pack.failing.begin(), pack.failing.end(), true);
    std::printf("%s: %s read, %ld with problems, %s\n", path.c_str(),
                countOf(static_cast<long>(pack.read.entries.size()), "question").c_str(), failing,
                countOf(static_cast<long>(pack.problems.size()), "problem").c_str());
    // Tested before the faults, so a pack in which no question was found ends with status 2 and
    // not as a clean one.
    if (pack.read.entries.empty()) return PACK_UNREADABLE;
    // The status follows `faults`, not the number of problems printed, so a pack can list problems
    // and still count as clean.
    return pack.faults == 0 ? PACK_CLEAN : PACK_PROBLEMS;
}

// The exported text in the charset asked for; JSON (the Open Trivia Database's too) and YAML
// stay UTF-8 as their standards say.
bool exportCharset(const CommandArgs& args, packs::PackFormat format, packs::PackCharset& charset,
                   std::string& cause) {
    const std::string name = option(args, "--charset", "utf-8");
    // "auto" is a valid name for reading, where the bytes can be examined, but says nothing about
    // what to write, so export refuses it like an unknown name.
    if (!packs::parsePackCharset(name, charset) || charset == packs::PackCharset::Auto) {
        cause = "unknown charset " + name + " for export (utf-8, cp437, latin-1 or cp1252)";
        return false;
    }
    const bool utf8Only = format == packs::PackFormat::Json || format == packs::PackFormat::Yaml ||
                          format == packs::PackFormat::OpenTdb;
    // Refused rather than quietly changed to UTF-8, so the user learns that the charset asked for
    // was not used.
    if (utf8Only && charset != packs::PackCharset::Utf8) {
        cause = std::string(packs::packFormatName(format)) + " is written in UTF-8 only";
        return false;
    }
    return true;
}

// Says on standard error how many alternates the written text does not carry: those that do
// not come back when it is read again.
void tellAlternatesLeft(const std::vector<packs::PackEntry>& entries,
                        const std::vector<packs::PackProblem>& leftOut, const std::string& utf8,
                        packs::PackFormat format, const packs::PackOptions& options) {
    // Marks which entries made it into the text. The text read back holds only those, so this is
    // what keeps the two lists in step: with entry 1 of 0, 1, 2 left out, back.entries[0] belongs
    // to entry 0 and back.entries[1] to entry 2.
    std::vector<bool> written(entries.size(), true);
    for (const packs::PackProblem& problem : leftOut)
        written[static_cast<std::size_t>(problem.entry)] = false;
    // Reading the text again with the same format and options measures what the format really
    // carries, so no table of each format's abilities is needed here.
    const packs::PackRead back = packs::readPack(utf8, format, options);
    long lost = 0, questions = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!written[i]) continue;
        // If fewer entries come back than were written, the rest count as carrying no alternates,
        // and the index stays within the list.
        const std::size_t carried =
            next < back.entries.size() ? back.entries[next].alternates.size() : 0;
        // Moves on for every written entry, before the test that may skip the rest of the loop;
        // otherwise one entry without losses would shift all later comparisons.
        ++next;
        if (entries[i].alternates.size() <= carried) continue;
        // An entry with 3 alternates of which 1 came back adds 2 to `lost` and 1 to `questions`.
        lost += static_cast<long>(entries[i].alternates.size() - carried);
        ++questions;
    }
    if (lost > 0)
        std::fprintf(stderr,
                     "bbshost questions: %s of %s not written: %s carries no more (json and yaml "
                     "carry them all, and star, backtick and pipe with --several-answers)\n",
                     countOf(lost, "other answer").c_str(), countOf(questions, "question").c_str(),
                     packs::packFormatName(format));
}

// Gives each entry (its `line` the question number) the credit of the licensed source that
// brought it, and says on standard error when the format has no place for the credits.
void attachCredits(const std::string& dir, int room, packs::PackFormat format,
                   std::vector<packs::PackEntry>& entries) {
    std::vector<QuestionSource> sources;
    std::string cause;
    if (!readQuestionSources(dir, sources, cause)) {
        // Credits that cannot be read do not stop the export: the entries stay without them, and
        // the message on standard error is the only sign.
        std::fprintf(stderr, "bbshost questions: the credits are not written: %s\n", cause.c_str());
        return;
    }
    long credited = 0;
    for (const QuestionSource& source :
         roomSources(sources, room, static_cast<long>(entries.size()))) {
        // A source with no licence recorded asks for no credit, so its questions are neither
        // marked nor counted.
        if (source.licence.empty()) continue;
        for (packs::PackEntry& entry : entries) {
            // Both ends belong to the range: a source with first 11 and last 60 credits 50
            // questions. This works because runExport puts the question number in `line`.
            if (entry.line < source.first || entry.line > source.last) continue;
            entry.credit = fullCreditText(source);
            ++credited;
        }
    }
    // Nothing is said when no question needed a credit, even if the format has no place for one.
    if (credited > 0 && !packs::packCarriesCredits(format))
        std::fprintf(stderr,
                     "bbshost questions: %s has no place for the credit of %s that the licence "
                     "asks for: give it with the pack (star, backtick, pipe, blocks, yaml and "
                     "choices carry it as comments, json and opentdb in each item)\n",
                     packs::packFormatName(format), countOf(credited, "question").c_str());
}

// Gathers the room's questions, answers, alternates and credits into entries, has writePack make
// one UTF-8 text of them, converts that if another charset is asked for, and writes it in one go.
// Failures up to the writing return through fail with nothing written to the target. Notes go to
// standard error throughout, so that standard output carries the pack alone.
int runExport(const CommandArgs& args) {
    int room = 0;
    std::string cause;
    if (!boardAndRoom(args, room, cause)) return fail(cause);
    // Used as it stands only if parsing fails, which ends the command; without --format the name
    // "pairs" is parsed like any other.
    packs::PackFormat format = packs::PackFormat::Pairs;
    const std::string formatName = option(args, "--format", "pairs");
    if (!packs::parsePackFormat(formatName, format))
        return fail("unknown format " + formatName + " (" + packs::packFormatNames() + ")");
    packs::PackCharset charset = packs::PackCharset::Utf8;
    // Needs the format already parsed, since some formats allow UTF-8 only.
    if (!exportCharset(args, format, charset, cause)) return fail(cause);
    std::vector<packs::RoomQuestion> questions;
    std::vector<std::string> answers;
    if (!packs::readRoomQuestions(args.positional[0], room, questions, &answers, cause))
        return fail(cause);
    std::vector<packs::PackEntry> entries;
    // answers[i] belongs to questions[i]. The question's number goes into the entry's `line`,
    // which attachCredits matches against the sources and the "left out" messages print.
    for (std::size_t i = 0; i < questions.size(); ++i)
        entries.push_back({questions[i].question, answers[i], questions[i].number});
    // Alternates and credits must be in the entries before writePack runs, as it sees nothing else
    // of the room. Missing alternates are an error here, unlike missing credits, because answers
    // would be lost from the pack.
    if (!packs::attachAlternates(args.positional[0], room, entries, cause)) return fail(cause);
    attachCredits(args.positional[0], room, format, entries);
    packs::PackOptions options;
    if (!packOptions(args, options, cause)) return fail(cause);
    std::vector<packs::PackProblem> problems;
    const std::string utf8 = packs::writePack(entries, format, problems, options);
    // Checked on the UTF-8 text, before any change of charset, so characters turned into '?'
    // cannot disturb the comparison.
    tellAlternatesLeft(entries, problems, utf8, format, options);
    std::string out = utf8, board;
    // Other charsets are reached in two steps, from UTF-8 to the board's own text and from there
    // to the target. The count of missing characters comes from the second step.
    if (charset != packs::PackCharset::Utf8) {
        packs::toBoardText(utf8, board);
        if (const int missing = packs::fromBoardText(board, charset, out); missing > 0)
            std::fprintf(stderr, "bbshost questions: %s %s no %s form and %s '?'\n",
                         countOf(missing, "character").c_str(), missing == 1 ? "has" : "have",
                         packs::packCharsetName(charset), missing == 1 ? "is" : "are");
    }
    const std::string target = option(args, "--output", "-");
    // "-" is also the fallback, so without --output the pack goes to standard output.
    if (target == "-") {
        // Written by length and not as a C string, so the bytes go out unchanged whatever they
        // are.
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else if (!keyed::writeFileDurably(target, out, keyed::ExistingFile::Replace, cause,
                                        keyed::modeOfNewFile())) {
        return fail(cause);
    }
    // Listed after the pack is written: a question that the format cannot hold is left out without
    // stopping the rest. `line` is the question's number in the room here.
    for (const packs::PackProblem& problem : problems)
        std::fprintf(stderr, "question %ld left out: %s\n", problem.line, problem.text.c_str());
    // Takes one problem for each entry left out: 40 entries with 2 problems are reported as 38 of
    // 40 questions.
    std::fprintf(stderr, "exported %zu of %s of room %d as %s\n", entries.size() - problems.size(),
                 countOf(static_cast<long>(entries.size()), "question").c_str(), room,
                 packs::packFormatName(format));
    // Status 1 still means that the pack was written, only not with every question.
    return problems.empty() ? PACK_CLEAN : PACK_PROBLEMS;
}

// Options that take a value, shared by the verbs that read a pack. This set and LAYOUT_FLAGS must
// stay above VERBS: objects in one source file are initialised from top to bottom, and the table
// copies both.
const std::set<std::string> READ_OPTIONS = {"--format", "--charset", "--columns", "--delimiter",
                                            "--keep"};
const std::set<std::string> LAYOUT_FLAGS = {"--answer-first", "--several-answers"};

// Takes `names` by value, so the shared sets are left as they are and each verb gets a set of its
// own. A name in both sets is kept once.
std::set<std::string> withOthers(std::set<std::string> names, const std::set<std::string>& others) {
    names.insert(others.begin(), others.end());
    return names;
}

// `words` must match what the run function reads: export has 2, so positional[0] is the directory
// and positional[1] the room. A new option has to be added here as well as in the usage text,
// since parsing is given only these sets.
const QuestionsVerb VERBS[] = {
    {"import", 3, READ_OPTIONS,
     withOthers({"--dry-run", "--progress", "--no-choices"}, LAYOUT_FLAGS), runImport},
    {"lint", 1, READ_OPTIONS, withOthers({"--no-choices"}, LAYOUT_FLAGS), runLint},
    {"export", 2, {"--format", "--charset", "--output"}, LAYOUT_FLAGS, runExport},
    {"stats", 1, {"--room", "--min-asked"}, {"--worst", "--easy"}, runQuestionStats},
    {"fetch", 2,
     withOthers(
         {"--category", "--difficulty", "--amount", "--url", "--api", "--ca-file", "--timeout"},
         READ_OPTIONS),
     withOthers({"--dry-run", "--list-categories", "--no-choices"}, LAYOUT_FLAGS), runFetch,
     "--list-categories"},
};

// One long literal joined from its lines, printed through %s so that a percent sign in it would
// need no doubling. It repeats facts that the code decides, such as formats, limits and exit
// statuses, so a change to those needs a change here.
const char* const QUESTIONS_DETAILS =
    "  FORMAT is pairs (the QZLOAD text: question line, answer line), star (Question*Answer),\n"
    "  backtick (Question`Answer), pipe (Question|Answer), blocks (Question:/Answer: lines,\n"
    "  optional Category:/Author:/Regexp:/Tip:/..., a blank line between), csv (a header naming\n"
    "  question and answer, or --columns), json (an array of {\"question\": ..., \"answer\": "
    "...}),\n"
    "  yaml (question: [answers]), opentdb (the Open Trivia Database's JSON), choices (#Q, ^ and\n"
    "  A-D lines) or tsv (tab-separated, Anki and Quizlet exports); import and lint guess it\n"
    "  from the first lines unless --format is given, and refuse a pack no format explains.\n"
    "  CHARSET is utf-8, cp437, latin-1 or cp1252; import and lint tell it from the bytes unless\n"
    "  --charset is given; export writes UTF-8.\n"
    "  LAYOUT is any of the following. --answer-first: star, backtick, pipe lines give the\n"
    "  answer first. --several-answers:\n"
    "  their further parts are further answers. --columns Q,A: the columns of csv and tsv rows\n"
    "  (from 1). --delimiter D: tsv's field separator (tab, comma, semicolon, pipe, ...).\n"
    "  --no-choices: leave out multiple-choice and true/false items instead of listing their\n"
    "  choices. --keep answer-in-question,duplicate: store questions these checks refuse.\n"
    "  Other accepted answers are kept beside the room's file; lenient rooms accept them.\n"
    "  lint and import report every problem with its line and store only what passes.\n"
    "  An import is all or nothing: stopped or killed midway, it leaves the room as it was.\n"
    "  A room holds question numbers up to 32767; what does not fit is left out (--dry-run\n"
    "  says how many fit). --progress writes \"storing question N of M\" to standard error for\n"
    "  each question, also where that is no terminal.\n"
    "  fetch asks the Open Trivia Database (opentdb.com, CC BY-SA 4.0) for N questions (50\n"
    "  unless --amount says), in pages of 50, one request every 5 seconds as it asks, with a\n"
    "  session token so that none comes twice, and imports them as import does; it stops\n"
    "  early when the database has no more for the query. D is easy, medium or hard. An\n"
    "  unnamed room is named after the category; the source, licence and date are kept in\n"
    "  question-sources.json for the credit on the board page and in exports.\n"
    "  --url fetches a pack of any format above (at most 16 MiB of text) instead.\n"
    "  NETWORK: --timeout S (15; each step of a request, the whole one 4 S), --ca-file PEM\n"
    "  (trust only its certificates instead of the system's), --api URL (another address\n"
    "  of the API, such as a test server).\n"
    "  Exit status: 0 clean, 1 problems found or questions left out (the rest stored),\n"
    "  2 nothing was done (unreadable pack, no such board or room, a keyed-layer failure).\n";

// The details are for those who ask for help; after a mistake the short usage is printed alone, so
// the error message above it stays in view.
void printQuestionsUsage(FILE* out, bool details) {
    std::fprintf(out, "usage:\n%s%s", questionsUsage(), details ? QUESTIONS_DETAILS : "");
}

}  // namespace

// Stands outside the unnamed namespace so that other sources can print it too. The literal lives
// as long as the program and is not to be freed.
const char* questionsUsage() {
    return "  bbshost questions import DIR ROOM FILE [--format F] [--charset C] [--dry-run]\n"
           "                                 [--progress] [LAYOUT] [--keep CHECKS]\n"
           "                                           add a question pack to a room\n"
           "  bbshost questions lint FILE [--format F] [--charset C] [LAYOUT] [--keep CHECKS]\n"
           "                                           check a question pack\n"
           "  bbshost questions export DIR ROOM [--format F] [--charset C] [--output FILE]\n"
           "                                 [--answer-first] [--several-answers]\n"
           "                                           write a room's questions as a pack\n"
           "  bbshost questions stats DIR [--room N] [--worst|--easy] [--min-asked K]\n"
           "                                           how each question plays\n"
           "  bbshost questions fetch DIR ROOM [--category NAME|ID] [--difficulty D]\n"
           "                                 [--amount N] [--dry-run] [NETWORK]\n"
           "                                           fetch questions from the Open Trivia "
           "Database\n"
           "  bbshost questions fetch --list-categories [--category NAME|ID] [NETWORK]\n"
           "                                           its categories and their counts\n"
           "  bbshost questions fetch DIR ROOM --url URL [--format F] [--charset C] [--dry-run]\n"
           "                                 [LAYOUT] [--keep CHECKS] [NETWORK]\n"
           "                                           fetch a pack from an https address\n";
}

int runQuestionsCommand(int argc, char** argv) {
    // The count is tested first, so argv[1] is not read when there is none. Help that was asked
    // for goes to standard output with the details and status 0; a missing verb gets the short
    // usage on standard error and status 2.
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        printQuestionsUsage(argc < 2 ? stderr : stdout, argc >= 2);
        return argc < 2 ? PACK_UNREADABLE : 0;
    }
    for (const QuestionsVerb& verb : VERBS) {
        // The std::string makes this a comparison of the text; two plain char pointers would
        // compare addresses.
        if (verb.name != std::string(argv[1])) continue;
        CommandArgs args;
        std::string why;
        const auto wordsFit = [&verb](const CommandArgs& given) {
            // With its wordless flag a verb must have no words at all: "fetch --list-categories"
            // fits, "fetch DIR ROOM --list-categories" has 2 where 0 are wanted and is refused.
            // Without the flag fetch needs exactly 2.
            const bool alone = verb.wordless != nullptr && given.flags.count(verb.wordless) != 0;
            // A request for help passes with any number of words, so "export --help" is not
            // answered with a complaint about missing ones.
            return given.help || given.positional.size() == (alone ? 0 : verb.words);
        };
        // Parsing starts at index 2, after the verb. wordsFit runs only if parsing succeeded,
        // since it looks at what parsing filled in.
        if (!parseCommandArgs(argc, argv, 2, verb.valued, verb.flags, args, why) ||
            !wordsFit(args)) {
            // wordsFit gives no reason of its own, so an empty `why` here means that the number of
            // words was wrong.
            if (why.empty()) why = "wrong number of words for " + std::string(verb.name);
            std::fprintf(stderr, "bbshost questions: %s\n", why.c_str());
            printQuestionsUsage(stderr, false);
            return PACK_UNREADABLE;
        }
        // Must come before verb.run: with --help the words may be missing, and the run functions
        // read positional[0] without looking.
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
