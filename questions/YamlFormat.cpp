// YAML trivia lists through yaml-cpp, as chat bots' trivia cogs publish them: a mapping of each
// question to the list of its accepted answers (or to one answer), the first of which is the
// record's answer and the rest its alternates. Keys in capitals alone (AUTHOR, DESCRIPTION,
// CONFIG, ...) are the list's metadata, read and not stored.
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>

#include "questions/PackFormatsInternal.h"

namespace packs::detail {
namespace {

// AUTHOR, DESCRIPTION, CONFIG: upper-case letters, digits and underscores, a letter first.
bool isMetadataKey(std::string_view key) {
    if (key.empty() || key[0] < 'A' || key[0] > 'Z') return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

long lineOf(const YAML::Node& node) {
    return node.Mark().line >= 0 ? node.Mark().line + 1 : 0;
}

// The answers a value gives: one text, or a list of texts. False when it gives none.
bool answersOf(const YAML::Node& value, std::vector<std::string>& answers, std::string& why) {
    if (value.IsScalar()) {
        answers.push_back(value.Scalar());
        return true;
    }
    if (!value.IsSequence() || value.size() == 0) {
        why = value.IsMap() ? "answers as a mapping, not a list" : "no answer";
        return false;
    }
    for (const YAML::Node& answer : value) {
        if (!answer.IsScalar()) {
            why = "an answer that is no text (a list or a mapping)";
            return false;
        }
        answers.push_back(answer.Scalar());
    }
    return true;
}

void readQuestion(const YAML::Node& key, const YAML::Node& value, PackRead& read) {
    const long line = lineOf(key);
    std::vector<std::string> answers;
    std::string why;
    if (!answersOf(value, answers, why)) {
        read.problems.push_back({line, NO_ENTRY, "a question with " + why});
        return;
    }
    EntryTexts texts;
    texts.question = key.Scalar();
    texts.answer = answers.front();
    texts.alternates.assign(answers.begin() + 1, answers.end());
    addEntry(read, texts, line);
}

// Writes a text as a scalar; one holding a control character double-quoted, where its escapes
// keep it whole (the emitter would leave a carriage return plain, which reads as a line end).
void emitText(YAML::Emitter& emitter, const std::string& text) {
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (control) emitter << YAML::DoubleQuoted;
    emitter << text;
}

}  // namespace

void readYaml(std::string_view utf8, PackRead& read) {
    YAML::Node root;
    try {
        root = YAML::Load(std::string(utf8));
    } catch (const YAML::Exception& error) {
        read.readable = false;
        read.cause = "line " + std::to_string(error.mark.line + 1) + ": " + error.msg;
        return;
    }
    if (!root.IsMap()) {
        read.readable = false;
        read.cause = "the YAML text is no mapping of questions to their answers";
        return;
    }
    std::map<std::string, long> metadata;  // key -> times given
    try {
        for (const auto& pair : root) {
            if (!pair.first.IsScalar()) {
                read.problems.push_back({lineOf(pair.first), NO_ENTRY, "a key that is no text"});
            } else if (isMetadataKey(pair.first.Scalar())) {
                ++metadata[pair.first.Scalar()];
            } else {
                readQuestion(pair.first, pair.second, read);
            }
        }
    } catch (const YAML::Exception& error) {
        read.readable = false;
        read.cause = "line " + std::to_string(error.mark.line + 1) + ": " + error.msg;
        return;
    }
    if (metadata.empty()) return;
    std::string keys;
    for (const auto& [key, times] : metadata) keys += (keys.empty() ? "" : ", ") + key;
    read.notes.push_back("the list's " + keys + " read and not stored (metadata, no question)");
}

void writeYaml(const std::vector<PackEntry>& entries, std::string& out,
               std::vector<PackProblem>& problems) {
    YAML::Emitter emitter;
    emitter << YAML::BeginMap;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string question = boardToUtf8(entries[i].question);
        if (isMetadataKey(question)) {
            problems.push_back({entries[i].line, static_cast<long>(i),
                                "a question in capitals alone reads as the list's metadata"});
            continue;
        }
        emitter << YAML::Key;
        emitText(emitter, question);
        emitter << YAML::Value << YAML::BeginSeq;
        emitText(emitter, boardToUtf8(entries[i].answer));
        for (const std::string& alternate : entries[i].alternates)
            emitText(emitter, boardToUtf8(alternate));
        emitter << YAML::EndSeq;
    }
    emitter << YAML::EndMap;
    out = std::string(emitter.c_str()) + "\n";
}

}  // namespace packs::detail
