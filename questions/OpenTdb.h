// The JSON of the Open Trivia Database (opentdb.com): the envelope its API answers with,
// {"response_code": 0, "results": [{"category", "type", "difficulty", "question",
// "correct_answer", "incorrect_answers"}, ...]}, in each of its encodings: HTML entities (the
// default), RFC 3986 percent-encoding (encode=url3986) and base64 (encode=base64).
//
// The reader takes the JSON text itself, so a download can be read without a file. Items
// become questions a room can play (PlayableChoices.h): the choices of a multiple-choice item
// listed after its question, a true/false item asked as "True or false: ...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "questions/PackFormats.h"

namespace packs {

enum class OpenTdbEncoding : uint8_t { Auto, Html, Url3986, Base64 };

// "html", "url3986", "base64" (and "auto"); false for another name.
bool parseOpenTdbEncoding(std::string_view name, OpenTdbEncoding& encoding);
const char* openTdbEncodingName(OpenTdbEncoding encoding);

// Reads an Open Trivia Database answer (UTF-8 JSON) into `read`: one entry per item, its item
// number from 1, problems naming the item. Auto tells the encoding from the texts (base64 when
// the types decode to "multiple" or "boolean", url3986 when no question holds a blank but one
// holds a %-escape, HTML otherwise). With `choices` false the items with choices are left out,
// counted in a note. A response code other than 0 with no results makes the text unreadable,
// with the code's meaning as the cause. Returns the encoding used.
OpenTdbEncoding readOpenTdb(std::string_view json, OpenTdbEncoding encoding, bool choices,
                            PackRead& read);

// Writes entries made from multiple-choice and true/false items as an Open Trivia Database
// answer (HTML entities); a question without choices has no such form and is left out with a
// problem.
void writeOpenTdb(const std::vector<PackEntry>& entries, std::string& out,
                  std::vector<PackProblem>& problems);

}  // namespace packs
