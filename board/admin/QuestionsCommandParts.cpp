// The option words of `bbshost questions` read into what the pack readers take.
#include "board/admin/QuestionsCommandParts.h"

#include <cstdio>

#include "board/DataDirectory.h"
#include "questions/RoomQuestions.h"

namespace server {
namespace {

// "2,1": the question's column and the answer's, from 1, two different ones.
bool parseColumns(const std::string& text, int& question, int& answer) {
    // %n stores how many characters were read and is not counted in sscanf's result, hence the 2.
    // For "2,1" it is 3, the whole text; for "2,1x" it is also 3 but the text has 4, so trailing
    // characters are refused.
    int used = 0;
    if (std::sscanf(text.c_str(), "%d,%d%n", &question, &answer, &used) != 2 ||
        used != static_cast<int>(text.size()))
        return false;
    return question >= 1 && answer >= 1 && question != answer && question <= 1000 && answer <= 1000;
}

// "answer-in-question,duplicate" as a set.
std::set<std::string> listOf(const std::string& text) {
    std::set<std::string> names;
    std::size_t start = 0;
    // The end of the text counts as a last comma, and the step past it ends the loop. Empty parts
    // are dropped: "a,,b" gives a and b, and an empty text gives an empty set.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace

// Only for nouns that take a plain s: 1 gives "1 question", 0 and 2 give "0 questions" and "2
// questions".
std::string countOf(long count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Returns the exit status so that a verb can print its reason and end in one statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "bbshost questions: %s\n", why.c_str());
    return packs::PACK_UNREADABLE;
}

// The fallback serves only when the option was not given; one given with an empty value is
// returned empty.
std::string option(const CommandArgs& args, const char* name, const char* fallback) {
    auto found = args.options.find(name);
    return found != args.options.end() ? found->second : fallback;
}

// Options not given leave the columns and the delimiter at their defaults. After a false,
// `options` may be partly filled and is not to be used.
bool packOptions(const CommandArgs& args, packs::PackOptions& options, std::string& cause) {
    options.answerFirst = args.flags.count("--answer-first") != 0;
    options.severalAnswers = args.flags.count("--several-answers") != 0;
    // The one flag that switches something off: choices are on unless --no-choices is given.
    options.choices = args.flags.count("--no-choices") == 0;
    if (const auto columns = args.options.find("--columns");
        columns != args.options.end() &&
        !parseColumns(columns->second, options.questionColumn, options.answerColumn)) {
        cause = "--columns takes the question's column and the answer's, from 1, as in 2,1; not " +
                columns->second;
        return false;
    }
    if (const auto delimiter = args.options.find("--delimiter");
        delimiter != args.options.end() &&
        !packs::parseDelimiterName(delimiter->second, options.delimiter)) {
        cause =
            "--delimiter takes tab, comma, semicolon, pipe, space, colon or one character; "
            "not " +
            delimiter->second;
        return false;
    }
    return true;
}

bool packRequest(const CommandArgs& args, const std::string& path, packs::PackRequest& request,
                 std::string& cause) {
    request.path = path;
    // Format and charset are passed on as names, not parsed here; "auto" marks those the user did
    // not give.
    request.formatName = option(args, "--format", "auto");
    request.charsetName = option(args, "--charset", "auto");
    request.keep = listOf(option(args, "--keep", ""));
    return packOptions(args, request.options, cause);
}

// Needs both words present, which the table of verbs ensures. The directory is checked first, so
// with both wrong its cause is the one reported.
bool boardAndRoom(const CommandArgs& args, int& room, std::string& cause) {
    if (!isBoardDirectory(args.positional[0], cause)) return false;
    if (packs::parseRoomNumber(args.positional[1], room)) return true;
    cause = "ROOM is a room number from 0 to 9, not " + args.positional[1];
    return false;
}

}  // namespace server
