// The alternate answers of a board's questions: answers a question pack accepted besides the
// one its question record holds, kept beside the question files in an SQLite file of the data
// directory, keyed by room and question number. Each row also keeps the question and answer it
// was stored with, and a lookup gives the alternates only while the record still reads so: a
// question changed or a room's file made anew never takes another question's alternates.
// `bbshost questions` writes and reads them; the host reads them for lenient rooms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace alternates {

inline constexpr char ALTERNATES_FILE_NAME[] = "question-alternates.db";

// A question's alternates with the texts of the record they belong to (board text, CP437).
struct QuestionAlternates {
    int number = 0;
    std::string question;
    std::string answer;
    std::vector<std::string> alternates;  // in the pack's order
};

// An open alternates file (one SQLite connection).
struct AlternatesFile;

// Opens the file, making it and its table when missing if `create`. Null with `cause` on
// failure; null with an empty `cause` when the file is missing and not to be made.
AlternatesFile* openAlternatesFile(const std::string& path, bool create, std::string& cause);
void closeAlternatesFile(AlternatesFile* file);

// Stores the alternates of questions of a room in one transaction, each question's in place
// of any it had.
bool storeAlternates(AlternatesFile* file, int room, const std::vector<QuestionAlternates>& rows,
                     std::string& cause);

// The alternates of question `number` of the room, if it still reads `question` and `answer`.
bool readAlternates(AlternatesFile* file, int room, int number, std::string_view question,
                    std::string_view answer, std::vector<std::string>& found, std::string& cause);

// Every question of the room that has alternates, by number, with the texts it was stored with.
bool roomAlternates(AlternatesFile* file, int room, std::vector<QuestionAlternates>& rows,
                    std::string& cause);

// Forgets the alternates of questions of a room.
bool dropAlternates(AlternatesFile* file, int room, const std::vector<int>& numbers,
                    std::string& cause);

}  // namespace alternates
