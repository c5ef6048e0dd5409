// The message and option file parser: entries of number, name, kind and a value in braces,
// checked completely (kinds, bounds, YES/NO, duplicates) before anything uses the file.
#include "platform/host/MessageFile.h"

#include "platform/host/HostCore.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace host {

// Turns the text of a message file into a map of entries keyed by number, or into one error for
// the first fault. Loading from disk, collecting texts and locating a value all go through
// parseMessageFile, which runs a Parser over the whole text. The Parser moves a single cursor
// forward through header words, value and line tail, and stores an entry once its value has passed
// the rules of its kind. A step that meets a fault records it and returns false, and its caller
// returns at once, so nothing later can overwrite that error.
std::string MessageFileError::text() const {
    if (line <= 0) return file + ": " + reason;
    return file + " line " + std::to_string(line) + ": " + reason;
}

namespace {

constexpr char ESC = 27;
constexpr char CR = 13;

struct KindWord {
    const char* word;
    EntryKind kind;
};
// Read in both directions: parseKind looks up the word written in the file, entryKindWord the word
// for a kind. A new kind needs its row here, or the parser refuses its word and error texts show
// "?".
constexpr KindWord KIND_WORDS[] = {
    {"num", EntryKind::Number},
    {"yes", EntryKind::YesNo},
    {"text", EntryKind::Text},
    {"msg", EntryKind::Message},
};

}  // namespace

const char* entryKindWord(EntryKind kind) {
    for (const KindWord& k : KIND_WORDS)
        if (k.kind == kind) return k.word;
    return "?";
}

namespace {

// Compares without regard to case, so "Yes" matches "YES". The casts matter because toupper is
// undefined for a negative char, which a byte above 127 can be.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Reads a whole decimal integer with an optional sign; false when it is not one or leaves
// the 16-bit range.
bool parseInt16(std::string_view text, int16_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Refuses an empty text and a sign with no digit after it.
    if (i == text.size()) return false;
    int32_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v is at most 32768 before the next multiplication and
        // cannot overflow 32 bits, however long the digit string. The limit is 32768 rather than
        // 32767 so that "-32768" gets through to be negated; a positive 32768 is refused after the
        // loop.
        if (v > 32768) return false;
    }
    if (negative) v = -v;
    if (v > 32767 || v < -32768) return false;
    value = static_cast<int16_t>(v);
    return true;
}

std::string_view trimmed(std::string_view text) {
    // No '\n' is needed here: parseValue has already turned line ends into CR, so a number on its
    // own line between the braces still trims to its digits.
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Walks the text of one file, keeping the line number, and records the first fault.
class Parser {
public:
    Parser(std::string_view text, MessageFile& file, MessageFileError& error)
        : text_(text), file_(file), error_(error) {}

    // Succeeds only at the end of the text, so a text with nothing but blanks and comments is a
    // valid file without entries.
    bool run() {
        for (;;) {
            skipBlankAndComments();
            if (atEnd()) return true;
            if (!parseEntry()) return false;
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    // Gives '\0' at the end, so loops that compare with a particular character stop there by
    // themselves. A real NUL byte looks the same; atEnd tells the two apart.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool atLineEnd() const { return atEnd() || peek() == '\n' || peek() == '\r'; }

    // Returns false so that a caller can record the fault and leave in one statement. The name
    // comes from file_, which is why parseMessageFile sets it before the parser runs.
    bool fail(int line, std::string reason) {
        error_.file = file_.fileName;
        error_.line = line;
        error_.reason = std::move(reason);
        return false;
    }

    // The single place where the cursor moves, which keeps line_ in step with pos_. It reads
    // text_[pos_] unchecked, so the caller must know that the end has not been reached.
    void advance() {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
    }

    void skipBlankAndComments() {
        while (!atEnd()) {
            char c = peek();
            if (c == '#') {
                while (!atEnd() && peek() != '\n') advance();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                advance();
            } else {
                return;
            }
        }
    }

    void skipSpacesOnLine() {
        while (peek() == ' ' || peek() == '\t') advance();
    }

    // The next word of the entry's header line: characters up to a blank or a brace.
    std::string_view headerWord() {
        skipSpacesOnLine();
        std::size_t start = pos_;
        // Stopping at a brace lets the value follow its kind without a blank, as in "text{Hello}".
        // Line ends and '#' stop the word too, so a header cannot run on to the next line: the
        // missing word comes back empty and the caller reports it.
        while (!atEnd() && !atLineEnd() && peek() != ' ' && peek() != '\t' && peek() != '{' &&
               peek() != '}' && peek() != '#')
            advance();
        return text_.substr(start, pos_ - start);
    }

    bool parseEntry() {
        MessageEntry entry{};
        // Taken before any word is read, so checkValue and addEntry can name the entry's first
        // line even when its value spans several.
        entry.line = line_;
        std::string_view numberWord = headerWord();
        // The empty test must come first, since the last test reads numberWord[0]. That last test
        // refuses a leading sign, which parseInt16 alone would accept: "+5" is no entry number.
        if (numberWord.empty() || !parseInt16(numberWord, entry.number) || entry.number < 0 ||
            !std::isdigit(static_cast<unsigned char>(numberWord[0])))
            return fail(line_, numberWord.empty()
                                   ? "expected an entry number at the start of an entry"
                                   : "bad entry number \"" + std::string(numberWord) +
                                         "\" (a number from 0 to 32767)");
        std::string_view name = headerWord();
        if (name.empty())
            return fail(line_, "entry " + std::to_string(entry.number) + " has no name");
        entry.name = std::string(name);
        if (!parseKind(entry)) return false;
        skipSpacesOnLine();
        if (peek() != '{')
            return fail(line_, "entry " + std::to_string(entry.number) +
                                   " has no value in braces on its line (write {value})");
        advance();
        // Offsets into the raw text. In "5 MAX num 1 10 {7}" the brace is at 15, so valueBegin is
        // 16; parseValue leaves the cursor after the closing brace, at 18, and valueEnd becomes
        // 17. The value is the half-open range from 16 to 17.
        entry.valueBegin = pos_;
        if (!parseValue(entry)) return false;
        entry.valueEnd = pos_ - 1;  // before the closing brace
        if (!parseLineTail(entry)) return false;
        if (!checkValue(entry)) return false;
        return addEntry(std::move(entry));
    }

    bool parseKind(MessageEntry& entry) {
        std::string_view word = headerWord();
        std::string what = "entry " + std::to_string(entry.number);
        const KindWord* found = nullptr;
        for (const KindWord& k : KIND_WORDS)
            if (sameWord(word, k.word)) found = &k;
        if (found == nullptr)
            return fail(line_, what + " has " +
                                   (word.empty() ? std::string("no kind")
                                                 : "unknown kind \"" + std::string(word) + "\"") +
                                   " (expected num MIN MAX, yes, text or msg)");
        entry.kind = found->kind;
        // The other kinds take no bounds: their min and max stay 0, and a number written after the
        // kind word is refused by parseEntry, which expects the opening brace next.
        if (entry.kind != EntryKind::Number) return true;
        std::string_view minWord = headerWord();
        std::string_view maxWord = headerWord();
        if (!parseInt16(minWord, entry.min) || !parseInt16(maxWord, entry.max))
            return fail(line_, what + ": num needs two bounds, MIN and MAX, from -32768 to 32767");
        // Equal bounds pass and allow exactly one value.
        if (entry.min > entry.max)
            return fail(line_, what + ": lower bound " + std::to_string(entry.min) +
                                   " is above upper bound " + std::to_string(entry.max));
        return true;
    }

    // The value after the opening brace, up to the closing one.
    bool parseValue(MessageEntry& entry) {
        // Kept because line_ will have moved to the last line of the file by the time a missing
        // brace is noticed.
        int openLine = line_;
        while (!atEnd()) {
            char c = peek();
            if (c == '}') {
                advance();
                return true;
            }
            if (c == '\0')
                return fail(line_,
                            "NUL byte inside the value of entry " + std::to_string(entry.number));
            // Also stops a value whose closing brace was forgotten at the next entry's opening
            // brace, instead of swallowing that entry.
            if (c == '{')
                return fail(line_, "unescaped { inside the value of entry " +
                                       std::to_string(entry.number) + " (write \\{)");
            if (c == '\\') {
                if (!parseEscape(entry)) return false;
                continue;
            }
            if (c == '\r') {  // CR LF or a lone CR: one line end
                advance();
                if (peek() == '\n') advance();
                entry.value += CR;
                continue;
            }
            if (c == '\n') {
                advance();
                entry.value += CR;
                continue;
            }
            entry.value += c;
            advance();
        }
        return fail(openLine, "the value of entry " + std::to_string(entry.number) +
                                  " is not closed: no } before the end of the file");
    }

    bool parseEscape(MessageEntry& entry) {
        advance();  // the backslash
        // At the end of the text this is '\0', which falls to the default case and is reported as
        // a line end. The offending character is not yet consumed, so line_ is still the line of
        // the backslash.
        char c = peek();
        switch (c) {
        case 'e':
        case 'E':
            entry.value += ESC;
            break;
        case '{':
        case '}':
        case '\\':
            entry.value += c;
            break;
        default: {
            std::string shown = atLineEnd() ? std::string("a line end") : "\\" + std::string(1, c);
            return fail(line_, "unknown escape " + shown + " in the value of entry " +
                                   std::to_string(entry.number) + " (use \\e, \\{, \\} or \\\\)");
        }
        }
        advance();
        return true;
    }

    // After the closing brace only blanks and a comment may follow on the line.
    bool parseLineTail(const MessageEntry& entry) {
        skipSpacesOnLine();
        if (atLineEnd() || peek() == '#') return true;
        return fail(line_,
                    "unexpected text after the value of entry " + std::to_string(entry.number));
    }

    // Only Number and YesNo values are judged here, on a trimmed view; entry.value itself keeps
    // its blanks and line ends. An empty number value fails in parseInt16.
    bool checkValue(MessageEntry& entry) {
        std::string what = "entry " + std::to_string(entry.number) + " (" + entry.name + ")";
        std::string_view value = trimmed(entry.value);
        if (entry.kind == EntryKind::Number) {
            if (!parseInt16(value, entry.numberValue))
                return fail(entry.line,
                            what + ": value \"" + std::string(value) + "\" is not a number");
            if (entry.numberValue < entry.min || entry.numberValue > entry.max)
                return fail(entry.line, what + ": value " + std::to_string(entry.numberValue) +
                                            " is outside its bounds " + std::to_string(entry.min) +
                                            " to " + std::to_string(entry.max));
        } else if (entry.kind == EntryKind::YesNo) {
            if (sameWord(value, "YES"))
                entry.numberValue = 1;
            else if (sameWord(value, "NO"))
                entry.numberValue = 0;
            else
                return fail(entry.line,
                            what + ": value \"" + std::string(value) + "\" is not YES or NO");
        }
        return true;
    }

    bool addEntry(MessageEntry entry) {
        // emplace leaves an existing entry alone, so on a duplicate number `at` points to the
        // first definition and supplies its line. The entry is copied in, not moved, because the
        // error text still needs it.
        auto [at, added] = file_.entries.emplace(entry.number, entry);
        if (added) return true;
        return fail(entry.line, "entry " + std::to_string(entry.number) +
                                    " is defined twice (first on line " +
                                    std::to_string(at->second.line) + ")");
    }

    std::string_view text_;
    MessageFile& file_;
    MessageFileError& error_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

bool parseMessageFile(std::string_view text, const std::string& fileName, MessageFile& file,
                      MessageFileError& error) {
    file.fileName = fileName;
    file.entries.clear();
    return Parser(text, file, error).run();
}

bool loadMessageFile(const std::string& path, MessageFile& file, MessageFileError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = MessageFileError{path, 0, "cannot open the message file"};
        return false;
    }
    std::ostringstream text;
    // An empty file inserts no characters, which sets the fail bit on `text` and not the bad bit
    // on `in`, so it goes on to the parser and yields no entries.
    text << in.rdbuf();
    if (in.bad()) {
        error = MessageFileError{path, 0, "cannot read the message file"};
        return false;
    }
    return parseMessageFile(text.str(), path, file, error);
}

bool readMessageFileTexts(const std::string& path, std::map<int, std::string>& texts,
                          std::string& cause) {
    MessageFile file;
    MessageFileError error;
    if (!loadMessageFile(path, file, error)) {
        cause = error.text();
        return false;
    }
    // Cleared only after the file has parsed, so on failure the caller's map keeps what it had.
    texts.clear();
    for (const auto& [number, entry] : file.entries)
        if (entry.kind == EntryKind::Text) texts[number] = entry.value;
    return true;
}

// Parses the whole text first, so a fault in another entry also makes it return false. A missing
// number is no failure: the result is true with `found` false, and begin and end are left
// untouched. The range covers the value as written, with its escapes unresolved, so its length can
// differ from that of the parsed value.
bool locateMessageValue(std::string_view text, const std::string& fileName, int16_t number,
                        bool& found, std::size_t& begin, std::size_t& end, std::string& cause) {
    MessageFile file;
    MessageFileError error;
    if (!parseMessageFile(text, fileName, file, error)) {
        cause = error.text();
        return false;
    }
    const auto entry = file.entries.find(number);
    found = entry != file.entries.end();
    if (found) {
        begin = entry->second.valueBegin;
        end = entry->second.valueEnd;
    }
    return true;
}

}  // namespace host
