// Pack files read into entries and checked: the steps behind lint and import.
#include "questions/PackLoad.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace packs {
namespace {

// Turns a pack request into entries with a verdict on each. loadPack settles the charset, format
// and check names before it touches the bytes, then converts them to UTF-8, guesses the format if
// asked, reads the entries and lints them. The first step that fails writes the cause and ends the
// load. markFailing comes last because it needs the reader's problems and the checks' together;
// entryPasses relies on the flags it sets, and printProblems shows the texts it may have extended.
bool readBytes(const std::string& path, std::string& bytes, std::string& cause) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        cause = path + ": cannot be opened";
        return false;
    }
    std::ostringstream content;
    // An empty file inserts nothing, which sets the fail state of content but not of file, so it
    // loads as empty bytes and is not an error here.
    content << file.rdbuf();
    if (file.bad()) {
        cause = path + ": cannot be read";
        return false;
    }
    bytes = std::move(content).str();
    return true;
}

// The options a guess found, with what the command line said on top.
PackOptions mergedOptions(const PackOptions& guessed, const PackOptions& given) {
    PackOptions options = guessed;
    // The flags are or-ed: the command line can switch one on but cannot switch off what the guess
    // found.
    options.answerFirst |= given.answerFirst;
    options.severalAnswers |= given.severalAnswers;
    // The two columns are taken as a pair, so a given question column never ends up beside a
    // guessed answer column.
    if (given.questionColumn > 0) {
        options.questionColumn = given.questionColumn;
        options.answerColumn = given.answerColumn;
    }
    if (given.delimiter != 0) options.delimiter = given.delimiter;
    // Taken from the command line unconditionally; a guess has no say in it.
    options.choices = given.choices;
    return options;
}

// Stops at the first unknown name and lists the valid ones in the cause: "(answer-in-question,
// duplicate)".
bool knownChecks(const std::set<std::string>& keep, std::string& cause) {
    const std::vector<std::string>& known = keepableChecks();
    for (const std::string& check : keep) {
        if (std::find(known.begin(), known.end(), check) != known.end()) continue;
        cause = "--keep " + check + ": no check of that name may be set aside (";
        for (std::size_t i = 0; i < known.size(); ++i) cause += (i ? ", " : "") + known[i];
        cause += ")";
        return false;
    }
    return true;
}

// Marks each entry with a problem that leaves it out; a problem of a check that --keep sets
// aside says so and leaves its entry in.
void markFailing(const std::set<std::string>& keep, LoadedPack& pack) {
    pack.failing.assign(pack.read.entries.size(), false);
    std::vector<bool> keptOnly(pack.read.entries.size(), false);
    for (PackProblem& problem : pack.problems) {
        // The null test has to come first, since the set lookup would build a string from the
        // pointer.
        if (problem.check != nullptr && keep.count(problem.check) != 0) {
            problem.text += std::string(" (kept: --keep ") + problem.check + ")";
            keptOnly[static_cast<std::size_t>(problem.entry)] = true;
            continue;
        }
        ++pack.faults;
        // A problem tied to no entry still counts as a fault but has no flag to set.
        if (problem.entry != NO_ENTRY) pack.failing[static_cast<std::size_t>(problem.entry)] = true;
    }
    // An entry counts as kept only if nothing else fails it: a duplicate set aside by --keep that
    // also has an overlong answer is not counted.
    for (std::size_t i = 0; i < keptOnly.size(); ++i) pack.kept += keptOnly[i] && !pack.failing[i];
}

}  // namespace

// Expects a freshly made pack, because markFailing adds to kept and faults without resetting them.
// After a false return the pack may be partly filled, so only the cause is of use.
bool loadPack(const PackRequest& request, const std::vector<RoomQuestion>& roomQuestions, int room,
              LoadedPack& pack, std::string& cause) {
    PackCharset charset = PackCharset::Auto;
    if (!parsePackCharset(request.charsetName, charset)) {
        cause =
            "unknown charset " + request.charsetName + " (utf-8, cp437, latin-1, cp1252 or auto)";
        return false;
    }
    const bool guessFormat = request.formatName == "auto";
    if (!guessFormat && !parsePackFormat(request.formatName, pack.format)) {
        cause = "unknown format " + request.formatName + " (" + packFormatNames() + " or auto)";
        return false;
    }
    if (!knownChecks(request.keep, cause)) return false;
    std::string bytes;
    // With bytes given, the path is not opened and serves only as a name in the messages.
    if (request.bytes.has_value())
        bytes = *request.bytes;
    else if (!readBytes(request.path, bytes, cause))
        return false;
    // Remembered separately because charset is overwritten by the detected one, and the
    // description must still say that it was detected.
    const bool detect = charset == PackCharset::Auto;
    if (detect) charset = detectPackCharset(bytes);
    const std::string utf8 = packToUtf8(bytes, charset);
    const std::string charsetText =
        std::string("charset ") + packCharsetName(charset) + (detect ? " (detected)" : "");
    PackOptions options = request.options;
    std::string guessed;
    if (guessFormat) {
        const PackGuess guess = guessPack(utf8);
        if (!guess.found) {
            cause = request.path + ": cannot tell its format: " + guess.reason + " [" +
                    charsetText + "]; give it with --format";
            return false;
        }
        pack.format = guess.format;
        options = mergedOptions(guess.options, request.options);
        guessed = " (guessed: " + guess.reason + ")";
    }
    // Put together before the read so that a failing read can quote the format and charset it was
    // tried with.
    pack.description =
        std::string("format ") + packFormatName(pack.format) + guessed + ", " + charsetText;
    pack.read = readPack(utf8, pack.format, options);
    if (!pack.read.readable) {
        cause = request.path + ": " + pack.read.cause + " [" + pack.description + "]";
        return false;
    }
    pack.problems = pack.read.problems;
    const std::vector<PackProblem> checks = lintEntries(pack.read.entries, roomQuestions, room);
    pack.problems.insert(pack.problems.end(), checks.begin(), checks.end());
    // Stability matters: on the same line and item, the reader's problems stay ahead of the
    // checks', and those keep the order in which they ran.
    std::stable_sort(pack.problems.begin(), pack.problems.end(),
                     [](const PackProblem& a, const PackProblem& b) {
                         return a.line != b.line ? a.line < b.line : a.item < b.item;
                     });
    markFailing(request.keep, pack);
    return true;
}

void printProblems(const std::string& path, const LoadedPack& pack, FILE* out) {
    for (const PackProblem& problem : pack.problems) {
        if (problem.item > 0)
            std::fprintf(out, "%s:%ld: item %ld: %s\n", path.c_str(), problem.line, problem.item,
                         problem.text.c_str());
        else
            std::fprintf(out, "%s:%ld: %s\n", path.c_str(), problem.line, problem.text.c_str());
    }
    for (const std::string& note : pack.read.notes)
        std::fprintf(out, "%s: %s\n", path.c_str(), note.c_str());
}

// The entry must be a valid index into a pack that loadPack accepted. Problems set aside by --keep
// do not make an entry fail.
bool entryPasses(const LoadedPack& pack, long entry) {
    return !pack.failing[static_cast<std::size_t>(entry)];
}

}  // namespace packs
