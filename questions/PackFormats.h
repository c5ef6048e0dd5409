// The formats of question packs, read and written by `bbshost questions`: the importer's line
// pairs, one-line formats with a separator, blocks of labelled lines, CSV and JSON, YAML trivia
// lists, the Open Trivia Database's JSON, multiple-choice text and tab-separated (Anki, Quizlet)
// text. Readers take the pack as UTF-8 and give board text; writers take board text and give
// UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packs {

enum class PackFormat : uint8_t {
    Pairs,
    Star,
    Backtick,
    Pipe,
    Blocks,
    Csv,
    Json,
    Yaml,
    OpenTdb,
    Choices,
    Tsv
};

// What a question was made from: a question with its answer, or a multiple-choice or
// true/false item made playable (its choices listed in the question, PlayableChoices.h).
enum class QuestionKind : uint8_t { Plain, Choices, TrueFalse };

// A question and its answer as the board stores them (CP437), with the line it starts on, the
// other answers the pack accepts (kept beside the question file, for lenient rooms) and, in the
// formats of numbered items (JSON, the Open Trivia Database), the item's number from 1.
struct PackEntry {
    std::string question;
    std::string answer;
    long line = 0;
    std::vector<std::string> alternates;
    QuestionKind kind = QuestionKind::Plain;
    long item = 0;       // 0: the format has no items
    std::string credit;  // UTF-8: the credit its source's licence asks for; "" for none
};

// A problem found in a pack: its line (0 for the whole pack), the entry it concerns (an index
// into the entries, or NO_ENTRY when the text made no entry), the item it concerns (0: none)
// and a sentence. `check` names a check that `--keep` may set aside for one import (null for
// a problem that always leaves its question out).
inline constexpr long NO_ENTRY = -1;
struct PackProblem {
    long line = 0;
    long entry = NO_ENTRY;
    std::string text;
    long item = 0;
    const char* check = nullptr;
};

// What reading a pack gave. `readable` is false when the pack as a whole could not be read
// (no CSV header with question and answer, broken JSON, ...): `cause` says why. `notes` tell
// what was read and not stored, counted ("3 `Tip:` lines: the board makes its own hints"),
// and what was left out on request.
struct PackRead {
    std::vector<PackEntry> entries;
    std::vector<PackProblem> problems;
    std::vector<std::string> notes;
    bool readable = true;
    std::string cause;
};

// How a pack lays out its lines, where a format leaves a choice; the guess fills these too.
struct PackOptions {
    bool answerFirst = false;     // star, backtick, pipe: `answer|question`
    bool severalAnswers = false;  // star, backtick, pipe: `question|answer|other answer`
    int questionColumn = 0;       // csv, tsv: columns from 1; 0 each: csv by its header, tsv 1,2
    int answerColumn = 0;
    char delimiter = 0;   // tsv: the field separator; 0: a tab, or what `#separator:` says
    bool choices = true;  // multiple-choice and true/false items made playable; false: left out
};

// A field separator of tsv by its name (tab, comma, semicolon, space, pipe, colon, as Anki's
// `#separator:` and --delimiter give it) or as one character; false for another text, the
// quote and a line end.
bool parseDelimiterName(std::string_view name, char& delimiter);

// "pairs", "star", ... for people and for --format; false for another name ("auto" too).
bool parsePackFormat(std::string_view name, PackFormat& format);
const char* packFormatName(PackFormat format);
// The names joined with "|", for usage texts.
std::string packFormatNames();

// The guess of a pack's format from its lines (UTF-8). `found` is false when no format
// explains most of them: `reason` then names each format tried and why it failed; otherwise
// it says why the format was taken (and what the options were found to be).
struct PackGuess {
    bool found = false;
    PackFormat format = PackFormat::Pairs;
    PackOptions options;
    std::string reason;
};
PackGuess guessPack(std::string_view utf8);

// The format guessed, and a sentence saying why (Pairs, with the reasons, when none is found).
PackFormat guessPackFormat(std::string_view utf8, std::string& reason);

// Reads a pack of the given format from UTF-8 text.
PackRead readPack(std::string_view utf8, PackFormat format, const PackOptions& options = {});

// True when a format's text carries the entries' credits: the formats of `#` comments as
// comment lines at the head ("# questions 1 to 120: Questions from ..."), json and opentdb as a
// "credit" member of each item; pairs, csv and tsv have no place for them.
bool packCarriesCredits(PackFormat format);

// Writes entries in a format, as UTF-8 text, with their credits where the format carries them. An entry the format cannot carry unchanged (its
// separator in an answer, blanks at the ends of a trimmed text) is left out with a problem
// naming it by its `line` field (the question number on export). Formats that carry several
// answers write the alternates too.
std::string writePack(const std::vector<PackEntry>& entries, PackFormat format,
                      std::vector<PackProblem>& problems, const PackOptions& options = {});

}  // namespace packs
