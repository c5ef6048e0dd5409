// The JSON pack format through nlohmann-json: an array of objects with "question" and "answer"
// strings (an integer answer is taken as its digits; other members are ignored). The reader
// is a SAX handler over an input that counts lines, so each problem names its line.
#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>

#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

// Bytes of the text, counting the line ends the parser has taken.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    long* lines;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        if (*at == '\n') ++*lines;
        ++at;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
    bool operator!=(const CountingIterator& other) const { return at != other.at; }
};

class PackSax : public nlohmann::json_sax<nlohmann::json> {
public:
    PackSax(PackRead& read, const long& linesTaken) : read_(read), linesTaken_(linesTaken) {}

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("true or false"); }
    bool number_integer(number_integer_t value) override {
        return textValue(std::to_string(value), "an integer");
    }
    bool number_unsigned(number_unsigned_t value) override {
        return textValue(std::to_string(value), "an integer");
    }
    bool number_float(number_float_t, const string_t&) override { return scalar("a fraction"); }
    bool string(string_t& value) override { return textValue(value, "a string"); }
    bool binary(binary_t&) override { return scalar("binary"); }

    bool start_object(std::size_t) override {
        if (depth_ == 0) return notAnArray();
        if (depth_ == 1) startItem();
        if (depth_ >= 2) memberValue("an object");
        ++depth_;
        return true;
    }
    bool end_object() override {
        if (--depth_ == 1) endItem();
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1) itemIsNoObject("an array");
        if (depth_ >= 2) memberValue("an array");
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 2) key_ = name;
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
        if (depth_ == 2) memberValue(kind);
        return true;
    }
    bool textValue(const std::string& value, const char* kind) {
        if (depth_ == 0) return notAnArray();
        if (depth_ == 1) itemIsNoObject(kind);
        if (depth_ == 2 && isWanted()) (key_ == "question" ? question_ : answer_) = value;
        if (depth_ == 2) key_.clear();
        return true;
    }
    bool isWanted() const { return key_ == "question" || key_ == "answer"; }
    void memberValue(const char* kind) {
        if (depth_ == 2 && isWanted())
            read_.problems.push_back(
                {itemLine_, NO_ENTRY, "\"" + key_ + "\" is " + kind + ", not a string"});
        if (depth_ == 2) key_.clear();
    }
    void itemIsNoObject(const char* kind) {
        ++items_;
        key_.clear();
        read_.problems.push_back({line(), NO_ENTRY,
                                  "item " + std::to_string(items_) + " is " + kind +
                                      ", not an object with a question and an answer"});
    }
    void startItem() {
        ++items_;
        itemLine_ = line();
        question_.reset();
        answer_.reset();
        key_.clear();
    }
    void endItem() {
        if (question_ && answer_) {
            addEntry(read_, *question_, *answer_, itemLine_);
            return;
        }
        read_.problems.push_back({itemLine_, NO_ENTRY,
                                  "item " + std::to_string(items_) + " has no " +
                                      (question_ ? "\"answer\"" : "\"question\"") + " string"});
    }

    PackRead& read_;
    const long& linesTaken_;
    int depth_ = 0;
    long items_ = 0;
    long itemLine_ = 0;
    std::string key_;
    std::optional<std::string> question_;
    std::optional<std::string> answer_;
};

}  // namespace

void readJson(std::string_view utf8, PackRead& read) {
    long linesTaken = 0;
    PackSax sax(read, linesTaken);
    CountingIterator first{utf8.data(), &linesTaken};
    CountingIterator last{utf8.data() + utf8.size(), &linesTaken};
    nlohmann::json::sax_parse(first, last, &sax);
}

void writeJson(const std::vector<PackEntry>& entries, std::string& out) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const PackEntry& entry : entries)
        array.push_back(
            {{"question", boardToUtf8(entry.question)}, {"answer", boardToUtf8(entry.answer)}});
    out = array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace packs::detail
