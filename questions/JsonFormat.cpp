// The JSON pack format through nlohmann-json: an array of objects with "question" and "answer"
// strings (an integer answer is taken as its digits), optionally "alternates" (a list of further
// accepted answers), or "answers" (a list whose first is the answer); other members are
// ignored. Items of Jeopardy dumps (those with "air_date", "show_number", "round" or "value")
// have their HTML stripped and the quotes around a whole text dropped. The reader is a SAX
// handler over an input that counts lines, so each problem names its line and its item.
#include <nlohmann/json.hpp>

#include <optional>

#include "questions/HtmlText.h"
#include "questions/JsonLines.h"
#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

constexpr const char* JEOPARDY_MEMBERS[] = {"air_date", "show_number", "round", "value"};

// These names are matched exactly, case included.
bool isJeopardyMember(const std::string& name) {
    for (const char* member : JEOPARDY_MEMBERS)
        if (name == member) return true;
    return false;
}

// A Jeopardy text as it reads: no HTML, and not inside quotes ("'The capital of France'").
std::string jeopardyText(const std::string& text) {
    std::string clean = htmlToText(text);
    // At least two characters are needed, or a lone quote would count as both ends. One pair is
    // dropped: `'Paris'` gives `Paris`.
    if (clean.size() >= 2 && clean.front() == clean.back() &&
        (clean.front() == '\'' || clean.front() == '"'))
        clean = clean.substr(1, clean.size() - 2);
    return clean;
}

// Follows the parser's events by depth: 0 is outside, 1 in the outer array, 2 in an item, 3 and
// more inside a member's value. `key_` names the member whose value comes next. Values gather in
// the fields and become an entry when the item's object closes. A callback that returns false
// stops the parse.
class PackSax : public nlohmann::json_sax<nlohmann::json> {
public:
    // Both references must outlive the handler. The input's iterators move `linesTaken` on while
    // the parser reads.
    PackSax(PackRead& read, const long& linesTaken) : read_(read), linesTaken_(linesTaken) {}

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("true or false"); }
    bool number_integer(number_integer_t value) override {
        return textValue(std::to_string(value), "an integer");
    }
    bool number_unsigned(number_unsigned_t value) override {
        return textValue(std::to_string(value), "an integer");
    }
    // An integer too large for 64 bits arrives here too, since the parser then falls back to a
    // floating-point number.
    bool number_float(number_float_t, const string_t&) override { return scalar("a fraction"); }
    bool string(string_t& value) override { return textValue(value, "a string"); }
    bool binary(binary_t&) override { return scalar("binary"); }

    bool start_object(std::size_t) override {
        // An outer object ends the reading, while a wrong value deeper down is reported and the
        // parse goes on.
        if (depth_ == 0) return notAnArray();
        if (depth_ == 1) startItem();
        if (depth_ >= 2) memberValue("an object");
        ++depth_;
        return true;
    }
    bool end_object() override {
        // Only the close that leads back to the outer array ends an item; objects nested in
        // members end at a greater depth.
        if (--depth_ == 1) endItem();
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1) itemIsNoObject("an array");
        // Only a list directly in the item is collected. `key_` is kept until the list closes,
        // since end_array needs it to choose where the list goes.
        if (depth_ == 2 && isList()) {
            listing_ = true;
            list_.clear();
        } else if (depth_ >= 2) {
            memberValue("an array");
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        // An array nested in the list closes at depth 3, so it does not end the listing.
        if (--depth_ == 2 && listing_) {
            (key_ == "answers" ? answers_ : alternates_) = std::move(list_);
            listing_ = false;
            key_.clear();
        }
        return true;
    }
    bool key(string_t& name) override {
        // Names inside nested objects are ignored; a `question` in there must not replace the
        // item's own.
        if (depth_ != 2) return true;
        key_ = name;
        jeopardy_ |= isJeopardyMember(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        read_.readable = false;
        std::string what = error.what();
        if (const std::size_t colon = what.find("error: "); colon != std::string::npos)
            what = what.substr(colon + 7);
        read_.cause = "line " + std::to_string(line()) + ": " + what;
        return false;
    }

private:
    long line() const { return linesTaken_ + 1; }

    bool notAnArray() {
        read_.readable = false;
        read_.cause = "the JSON text is no array of questions";
        return false;
    }
    bool scalar(const char* kind) {
        if (depth_ == 0) return notAnArray();
        if (depth_ == 1) itemIsNoObject(kind);
        if (depth_ >= 2) memberValue(kind);
        return true;
    }
    // Strings and integers both come here, so `"answer": 1912` is kept as `1912`. If a member is
    // given twice, the later text stays.
    bool textValue(const std::string& value, const char* kind) {
        if (depth_ == 0) return notAnArray();
        if (depth_ == 1) itemIsNoObject(kind);
        if (depth_ == 3 && listing_) list_.push_back(value);
        // Other members fall through both tests and are ignored, and clearing the key then ends
        // the member.
        if (depth_ == 2 && isText()) (key_ == "question" ? question_ : answer_) = value;
        if (depth_ == 2) key_.clear();
        return true;
    }
    bool isText() const { return key_ == "question" || key_ == "answer"; }
    bool isList() const { return key_ == "alternates" || key_ == "answers"; }
    // A value of the wrong kind where a text (or, in a list, a text) was wanted.
    void memberValue(const char* kind) {
        // Depth 3 is a bad element of a list, as in `"alternates": ["a", null]`; depth 2 is a
        // member that is itself of the wrong kind. Members that the format ignores raise no
        // problem.
        if (depth_ == 3 && listing_)
            problem(itemLine_, "\"" + key_ + "\" holds " + kind + ", not only strings");
        if (depth_ == 2 && (isText() || isList()))
            problem(itemLine_, "\"" + key_ + "\" is " + kind + ", not a " +
                                   (isList() ? "list of strings" : "string"));
        if (depth_ == 2) key_.clear();
    }
    void problem(long line, const std::string& text) {
        read_.problems.push_back({line, NO_ENTRY, text, items_});
    }
    void itemIsNoObject(const char* kind) {
        // Counted like an object, so an item's number stays its place in the array, from 1. The
        // count goes up first because problem() records it.
        ++items_;
        // With an array as the item, its elements arrive at depth 2 like members; a key left over
        // would let them pass for a question or an answer.
        key_.clear();
        problem(line(), std::string(kind) + ", not an object with a question and an answer");
    }
    // Everything the last item gathered is cleared here, so a member missing from this one cannot
    // take over its value.
    void startItem() {
        ++items_;
        itemLine_ = line();
        question_.reset();
        answer_.reset();
        answers_.clear();
        alternates_.clear();
        key_.clear();
        jeopardy_ = false;
    }
    void endItem() {
        // The first of `answers` stands in only when no `answer` was given. `["Paris", "Paree"]`
        // with alternates `["Lutetia"]` gives the answer Paris and the alternates Paree and
        // Lutetia.
        if (!answer_ && !answers_.empty()) answer_ = answers_.front();
        if (!question_ || !answer_) {
            problem(itemLine_,
                    std::string("no ") + (question_ ? "\"answer\" string" : "\"question\" string"));
            return;
        }
        EntryTexts texts;
        // Cleaned only now, since the member that marks a Jeopardy item may come after its texts.
        texts.question = jeopardy_ ? jeopardyText(*question_) : *question_;
        texts.answer = jeopardy_ ? jeopardyText(*answer_) : *answer_;
        if (!answers_.empty()) texts.alternates.assign(answers_.begin() + 1, answers_.end());
        texts.alternates.insert(texts.alternates.end(), alternates_.begin(), alternates_.end());
        texts.item = items_;
        addEntry(read_, texts, itemLine_);
    }

    PackRead& read_;
    const long& linesTaken_;
    int depth_ = 0;
    long items_ = 0;
    long itemLine_ = 0;
    std::string key_;
    bool jeopardy_ = false;  // the item has a member that Jeopardy dumps carry
    bool listing_ = false;   // inside the item's "answers" or "alternates" list
    std::vector<std::string> list_;
    std::optional<std::string> question_;
    std::optional<std::string> answer_;
    std::vector<std::string> answers_;
    std::vector<std::string> alternates_;
};

}  // namespace

void readJson(std::string_view utf8, PackRead& read) {
    long linesTaken = 0;
    PackSax sax(read, linesTaken);
    CountingIterator first{utf8.data(), &linesTaken};
    CountingIterator last{utf8.data() + utf8.size(), &linesTaken};
    // The result is not needed: wherever the handler stops the parse it has already set `readable`
    // and `cause`.
    nlohmann::json::sax_parse(first, last, &sax);
}

void writeJson(const std::vector<PackEntry>& entries, std::string& out) {
    // The ordered kind keeps members as they were added, so the question comes before the answer.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const PackEntry& entry : entries) {
        nlohmann::ordered_json item = {{"question", boardToUtf8(entry.question)},
                                       {"answer", boardToUtf8(entry.answer)}};
        if (!entry.alternates.empty()) {
            nlohmann::ordered_json alternates = nlohmann::ordered_json::array();
            for (const std::string& alternate : entry.alternates)
                alternates.push_back(boardToUtf8(alternate));
            item["alternates"] = std::move(alternates);
        }
        // readJson ignores this member, so the credit does not come back from a pack read again.
        if (!entry.credit.empty()) item["credit"] = entry.credit;
        array.push_back(std::move(item));
    }
    // Assigns `out`, so text already in it is lost. Non-ASCII letters stay as UTF-8, and a byte
    // that is not valid UTF-8 is replaced, where the default handler would throw.
    out = array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace packs::detail
