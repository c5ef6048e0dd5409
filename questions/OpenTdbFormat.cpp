// The Open Trivia Database's JSON read with nlohmann-json (a parse callback notes the line on
// which each item begins), its texts decoded as the encoding says: HTML entities through
// libxml2's table (HtmlText.h), percent-escapes, base64 through libsodium.
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "questions/HtmlText.h"
#include "questions/JsonLines.h"
#include "questions/OpenTdb.h"
#include "questions/OpenTdbApi.h"
#include "questions/PackFormatsInternal.h"
#include "questions/PlayableChoices.h"

namespace packs {
namespace {

using Json = nlohmann::json;

// One row for each encoding, searched by name in parseOpenTdbEncoding and by value in
// openTdbEncodingName, so a new encoding needs its name only here.
struct EncodingName {
    OpenTdbEncoding encoding;
    const char* name;
};
constexpr EncodingName ENCODING_NAMES[] = {{OpenTdbEncoding::Auto, "auto"},
                                           {OpenTdbEncoding::Html, "html"},
                                           {OpenTdbEncoding::Url3986, "url3986"},
                                           {OpenTdbEncoding::Base64, "base64"}};

// The -1 lets isEscapeAt use this as the test for a hex digit; percentDecoded calls it only where
// that test has passed.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when a '%' at `at` starts an escape: two hex digits follow.
bool isEscapeAt(std::string_view text, std::size_t at) {
    // The length is checked before the digits are read, so a text ending in "%" or "%4" holds no
    // escape there and nothing is read past its end.
    return text[at] == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
           hexValue(text[at + 2]) >= 0;
}

bool holdsPercentEscape(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at)
        if (isEscapeAt(text, at)) return true;
    return false;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each escape becomes one byte: "%41" is 4 * 16 + 1 = 65, an "A". A '%' that starts no
        // escape is copied, so "100%" stays as it is. The result is not decoded again: "%2541"
        // gives "%41".
        if (isEscapeAt(text, i)) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The decoded bytes; empty when the text is no base64.
std::string base64Decoded(std::string_view text) {
    // Decoded bytes are fewer than the characters they come from, so the length of the text is
    // room enough; the rest is cut off below.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    // No characters are given to ignore and no end pointer is asked for, so a blank, a line end or
    // anything left over after the base64 makes the call fail. The variant is the usual alphabet
    // with its padding.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(length);
    return out;
}

std::string decoded(std::string_view text, OpenTdbEncoding encoding) {
    switch (encoding) {
    case OpenTdbEncoding::Url3986:
        return percentDecoded(text);
    case OpenTdbEncoding::Base64:
        return base64Decoded(text);
    case OpenTdbEncoding::Html:
    // Auto is decoded as HTML if it arrives here, but readOpenTdb replaces it by a detected
    // encoding before any item is read.
    case OpenTdbEncoding::Auto:
        break;
    }
    return decodeHtmlEntities(text);
}

// A missing member and one that is not a string both give an empty text, so callers that must tell
// these apart check first, as readItem does.
std::string stringMember(const Json& item, const char* name) {
    const auto found = item.find(name);
    return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

OpenTdbEncoding detectEncoding(const Json& results) {
    bool anyEscape = false;
    for (const Json& item : results) {
        if (!item.is_object()) continue;
        // The type is tried first because it is a sure sign: "bXVsdGlwbGU=" decodes to "multiple",
        // while a plain "multiple" decodes to other bytes and a plain "boolean" is no valid
        // base64.
        const std::string type = base64Decoded(stringMember(item, "type"));
        if (type == "multiple" || type == "boolean") return OpenTdbEncoding::Base64;
        const std::string question = stringMember(item, "question");
        // Percent-encoding writes a blank as "%20", so a question with a real blank settles on
        // HTML at once.
        if (question.find(' ') != std::string::npos) return OpenTdbEncoding::Html;
        anyEscape |= holdsPercentEscape(question);
    }
    // An escape decides only after every item has been looked at without a blank turning up. An
    // empty list ends as HTML.
    return anyEscape ? OpenTdbEncoding::Url3986 : OpenTdbEncoding::Html;
}

// The lines on which the items of "results" begin, noted while the text is parsed.
struct ItemLines {
    // Line ends the parser has taken so far. Both iterators point at this one count, so copies the
    // parser makes of them still add to it, and the object must outlive the parse.
    long linesTaken = 0;
    std::string topKey;  // the member of the envelope being parsed
    std::vector<long> lines;
};

bool parseEnvelope(std::string_view json, ItemLines& lines, Json& root, std::string& cause) {
    detail::CountingIterator first{json.data(), &lines.linesTaken};
    detail::CountingIterator last{json.data() + json.size(), &lines.linesTaken};
    auto note = [&lines](int depth, Json::parse_event_t event, Json& parsed) {
        // The envelope itself has depth 0, its member names and the list depth 1, and the items in
        // the list depth 2. The name is kept because an object at depth 2 may also belong to
        // another member.
        if (event == Json::parse_event_t::key && depth == 1)
            lines.topKey = parsed.get<std::string>();
        if (event == Json::parse_event_t::object_start && depth == 2 && lines.topKey == "results")
            lines.lines.push_back(lines.linesTaken + 1);
        // Keeps the value; returning false would drop it from the parsed result.
        return true;
    };
    try {
        // Exceptions stay on here, unlike in the API's readers, because the message tells the user
        // what is wrong with the text.
        root = Json::parse(first, last, note);
    } catch (const Json::exception& error) {
        std::string what = error.what();
        // Keeps what follows "error: ", which is 7 characters long; a message without it is used
        // whole.
        if (const std::size_t colon = what.find("error: "); colon != std::string::npos)
            what = what.substr(colon + 7);
        cause = "line " + std::to_string(lines.linesTaken + 1) + ": " + what;
        return false;
    }
    // The order matters: contains() guards the [] after it, which on a non-const object would add
    // a missing "results" as null.
    if (!root.is_object() || !root.contains("results") || !root["results"].is_array()) {
        cause = "the JSON text has no \"results\" list as the Open Trivia Database gives";
        return false;
    }
    return true;
}

// What the items held besides their question and answers, and what was left out on request.
struct ItemTally {
    long described = 0;  // items with a category or a difficulty
    long choicesLeftOut = 0;
};

void readItem(const Json& item, long number, long line, OpenTdbEncoding encoding, bool choices,
              ItemTally& tally, PackRead& read) {
    // The item yields no entry, hence NO_ENTRY, and is named by its number and line. A problem
    // ends only this item; the loop in readOpenTdb goes on with the next.
    auto problem = [&](const std::string& text) {
        read.problems.push_back({line, NO_ENTRY, text, number});
    };
    if (!item.is_object()) {
        problem("not an object with a question and its answers");
        return;
    }
    // Checked here because stringMember gives an empty text for a missing member, which below
    // would pass for a real but empty question or answer.
    for (const char* name : {"question", "correct_answer"}) {
        if (!item.contains(name) || !item[name].is_string()) {
            problem(std::string("no \"") + name + "\" string");
            return;
        }
    }
    std::vector<std::string> wrong;
    // The member may be missing; the item then has no wrong answers. When present it must be a
    // list of strings, and one element of another type refuses the whole item.
    if (const auto incorrect = item.find("incorrect_answers"); incorrect != item.end()) {
        if (!incorrect->is_array()) return problem("\"incorrect_answers\" is no list");
        for (const Json& answer : *incorrect) {
            if (!answer.is_string()) return problem("\"incorrect_answers\" holds a non-string");
            wrong.push_back(decoded(answer.get<std::string>(), encoding));
        }
    }
    if (!stringMember(item, "category").empty() || !stringMember(item, "difficulty").empty())
        ++tally.described;
    // Decided by the wrong answers and not by the type, so a true/false item that lists its wrong
    // answer is left out as well.
    if (!choices && !wrong.empty()) {
        ++tally.choicesLeftOut;
        return;
    }
    // The texts are decoded before the question is put together, so that playableItem works on the
    // real characters and not on escapes.
    const PlayableItem playable =
        playableItem(decoded(stringMember(item, "question"), encoding),
                     decoded(stringMember(item, "correct_answer"), encoding), wrong);
    detail::EntryTexts texts;
    texts.question = playable.question;
    texts.answer = playable.answer;
    texts.kind = playable.kind;
    texts.item = number;
    detail::addEntry(read, texts, line);
}

}  // namespace

bool parseOpenTdbEncoding(std::string_view name, OpenTdbEncoding& encoding) {
    for (const EncodingName& entry : ENCODING_NAMES) {
        // Case is ignored in the name given, so "HTML" is accepted. `encoding` is left untouched
        // when no name matches.
        if (detail::lowerCase(name) == entry.name) {
            encoding = entry.encoding;
            return true;
        }
    }
    return false;
}

const char* openTdbEncodingName(OpenTdbEncoding encoding) {
    for (const EncodingName& entry : ENCODING_NAMES)
        if (entry.encoding == encoding) return entry.name;
    return "auto";
}

OpenTdbEncoding readOpenTdb(std::string_view json, OpenTdbEncoding encoding, bool choices,
                            PackRead& read) {
    ItemLines lines;
    Json root;
    if (!parseEnvelope(json, lines, root, read.cause)) {
        read.readable = false;
        // The encoding is returned as it was asked for, so it can still be Auto when the text was
        // unreadable.
        return encoding;
    }
    const Json& results = root["results"];
    const auto code = root.find("response_code");
    // A code other than 0 counts as a failure only when the list is empty; items that did arrive
    // are read whatever the code says.
    if (code != root.end() && code->is_number_integer() && code->get<long>() != 0 &&
        results.empty()) {
        const long value = code->get<long>();
        read.readable = false;
        read.cause = "the Open Trivia Database answered with " + openTdbCodeText(value);
        return encoding;
    }
    // Detected once from the whole list and then used for every item, so one answer is never
    // decoded in two ways.
    if (encoding == OpenTdbEncoding::Auto) encoding = detectEncoding(results);
    ItemTally tally;
    for (std::size_t i = 0; i < results.size(); ++i)
        readItem(results[i], static_cast<long>(i) + 1, i < lines.lines.size() ? lines.lines[i] : 1,
                 encoding, choices, tally, read);
    if (tally.described > 0)
        read.notes.push_back("the category and difficulty of " +
                             detail::countText(tally.described, "item") +
                             " are not stored: a question record has no field for them");
    if (tally.choicesLeftOut > 0)
        read.notes.push_back(detail::countText(tally.choicesLeftOut, "item") +
                             " with choices left out, as --no-choices asks");
    return encoding;
}

void writeOpenTdb(const std::vector<PackEntry>& entries, std::string& out,
                  std::vector<PackProblem>& problems) {
    // The ordered type keeps members as they are inserted; plain nlohmann::json would sort them by
    // name.
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string question = detail::boardToUtf8(entries[i].question);
        const std::string answer = detail::boardToUtf8(entries[i].answer);
        std::string itemQuestion;
        std::vector<std::string> wrong;
        QuestionKind kind = QuestionKind::Plain;
        // Splits a playable question back into the item's own question, its wrong answers and its
        // kind, the reverse of what playableItem does for readItem. The three are declared inside
        // the loop, so nothing carries over from the entry before.
        if (!itemOfPlayable(question, answer, itemQuestion, wrong, kind)) {
            problems.push_back({entries[i].line, static_cast<long>(i),
                                "a question without choices has no form in the Open Trivia "
                                "Database's format"});
            continue;
        }
        nlohmann::ordered_json incorrect = nlohmann::ordered_json::array();
        for (const std::string& text : wrong) incorrect.push_back(encodeHtmlEntities(text));
        // Category and difficulty are written empty to keep the shape of an item. readItem does
        // not tally empty ones, so reading this text back gives no note about them.
        nlohmann::ordered_json item = {
            {"category", ""},
            {"type", kind == QuestionKind::TrueFalse ? "boolean" : "multiple"},
            {"difficulty", ""},
            {"question", encodeHtmlEntities(itemQuestion)},
            {"correct_answer", encodeHtmlEntities(answer)},
            {"incorrect_answers", std::move(incorrect)}};
        if (!entries[i].credit.empty()) item["credit"] = entries[i].credit;
        results.push_back(std::move(item));
    }
    nlohmann::ordered_json envelope = {{"response_code", 0}, {"results", std::move(results)}};
    // Replaces what `out` held, where the writers of line formats append to it. Bytes that are not
    // valid UTF-8 are replaced and do not throw.
    out = envelope.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace packs
