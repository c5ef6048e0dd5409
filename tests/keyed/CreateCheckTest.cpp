// Making, describing and checking keyed files through the layer: refused descriptions, never a
// half-made or overwritten file, and checks that find damage done behind the layer's back.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/keyed/KeyedTestSupport.h"

namespace {

using namespace keyedtest;
using keyed::KeySpec;
using keyed::KeyType;

// Refuses bad descriptions and leaves no file.
TEST(Create, BadDescriptionNoFile) {
    // Each row breaks one rule of a description and is otherwise acceptable, so a refusal can be
    // put down to the cause named in `what`. The values in a key are offset, length, type,
    // duplicates and foldCase, in that order.
    struct Case {
        const char* what;
        int16_t recordLength;
        std::vector<KeySpec> keys;
    };
    // In the second row, for example, the key starts at 8 and takes 4 bytes, so it ends at 12 in a
    // record of 10.
    const Case cases[] = {
        {"no keys", 10, {}},
        {"key past the record", 10, {{8, 4, KeyType::Int32, false, false}}},
        {"int16 of 4 bytes", 10, {{0, 4, KeyType::Int16, false, false}}},
        {"text of no bytes", 10, {{0, 0, KeyType::Text, false, false}}},
        {"folded integer", 10, {{0, 2, KeyType::Int16, false, true}}},
        {"zero record length", 0, {{0, 2, KeyType::Int16, false, false}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string cause;
        EXPECT_FALSE(keyed::createFile(dir.path("X.DAT"), c.recordLength, c.keys, cause)) << c.what;
        EXPECT_FALSE(cause.empty()) << c.what;
    }
    // Looking at the whole folder also catches a leftover under a temporary name. It matters for
    // the loop too: the cases share one file name, and an existing file is itself a reason to
    // refuse.
    EXPECT_TRUE(std::filesystem::is_empty(dir.root()));
}

TEST(Create, KeepsExistingFile) {
    TempDir dir;
    const std::string path = dir.path("X.DAT");
    std::ofstream(path) << "precious";
    std::string cause;
    // The description is a valid one, which leaves the file already there as the only ground for
    // refusal.
    EXPECT_FALSE(keyed::createFile(path, 10, {{0, 2, KeyType::Int16, false, false}}, cause));
    std::string content;
    std::getline(std::ifstream(path), content);
    EXPECT_EQ(content, "precious");
    // The default-made end iterator turns the distance into a count of folder entries; 1 is X.DAT
    // alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1)
        << "no temporary left";
}

TEST(Create, DescribeGivesKeys) {
    TempDir dir;
    createPlayerFile(dir.path(PLAYER_FILE_NAME));
    keyed::FileDescription description{};
    std::string cause;
    ASSERT_TRUE(keyed::describeFile(dir.path(PLAYER_FILE_NAME), description, cause)) << cause;
    EXPECT_EQ(description.recordLength, PLAYER_RECORD_LENGTH);
    EXPECT_EQ(description.recordCount, 0);
    ASSERT_EQ(description.keys.size(), 2u);
    // The size assertion above keeps these indexes within `description.keys`. The order counts as
    // well, since callers address a key by its number.
    for (std::size_t n = 0; n < 2; ++n) {
        const KeySpec& want = PLAYER_FILE_KEYS[n];
        const KeySpec& got = description.keys[n];
        EXPECT_EQ(got.offset, want.offset);
        EXPECT_EQ(got.length, want.length);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.duplicates, want.duplicates);
        EXPECT_EQ(got.foldCase, want.foldCase);
    }
    EXPECT_FALSE(keyed::describeFile(dir.path("NONE.DAT"), description, cause));
}

// The file's format number (user_version): a new file has the layer's, a file of 0 (made before
// the number was kept) is read as before, one of a later number is refused with the reason.
TEST(Create, FormatNumberRead) {
    TempDir dir;
    const std::string path = dir.path(PLAYER_FILE_NAME);
    createPlayerFile(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const auto format = [db](const char* set) {
        if (set) sqlite3_exec(db, set, nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        const int number =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return number;
    };
    EXPECT_EQ(format(nullptr), keyed::KEYED_FILE_FORMAT);
    // Format 1 is the highest that can be read, so 2 is the first refused. When the layer's format
    // number goes up, this table and the literal message below must change with it.
    const struct {
        const char* set;
        bool read;
    } cases[] = {{"PRAGMA user_version = 0", true},
                 {"PRAGMA user_version = 1", true},
                 {"PRAGMA user_version = 2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        format(c.set);
        keyed::FileDescription description{};
        std::string cause, formatCause;
        EXPECT_EQ(keyed::describeFile(path, description, cause), c.read) << cause;
        // Both ways of asking must agree, in the verdict and, for a refusal, in the wording of the
        // cause.
        EXPECT_EQ(keyed::readableFormat(path, formatCause), c.read);
        if (!c.read) {
            EXPECT_EQ(cause,
                      "made by a newer version of the program (keyed file format 2; this one "
                      "reads formats up to 1)");
            EXPECT_EQ(formatCause, cause);
        }
    }
    sqlite3_close(db);
    std::string cause;
    // A missing file counts as readable here, so that the open that follows can report it as not
    // found.
    EXPECT_TRUE(keyed::readableFormat(dir.path("NONE.DAT"), cause)) << "left to opening it";
}

// The eleven quiz files come in room order with their record lengths; a file in the way stops
// the making there, and `made` lists exactly the files made before it.
TEST(QuizSet, MakesElevenFiles) {
    TempDir dir;
    std::vector<std::string> made;
    std::string cause;
    ASSERT_TRUE(createQuizFiles(dir.root().string(), made, cause)) << cause;
    ASSERT_EQ(made.size(), 11u);
    for (int room = 0; room < ROOM_COUNT; ++room) {
        EXPECT_EQ(made[room], dir.path(questionFileName(room)).string());
        keyed::FileDescription description{};
        ASSERT_TRUE(keyed::describeFile(made[room], description, cause)) << cause;
        EXPECT_EQ(description.recordLength, QUESTION_RECORD_LENGTH);
        EXPECT_EQ(description.keys.size(), std::size(QUESTION_FILE_KEYS));
    }
    // The player file is made last, after the question files, which is why its absence further
    // down shows that the making stopped early.
    EXPECT_EQ(made.back(), dir.path(PLAYER_FILE_NAME).string());

    TempDir second;
    std::ofstream(second.path(questionFileName(3))) << "in the way";
    // Emptied so that the count below can only come from the second call.
    made.clear();
    EXPECT_FALSE(createQuizFiles(second.root().string(), made, cause));
    EXPECT_FALSE(cause.empty());
    // Rooms count from 0, so an obstacle at room 3 leaves the files of rooms 0, 1 and 2.
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made.back(), second.path(questionFileName(2)).string());
    EXPECT_FALSE(std::filesystem::exists(second.path(PLAYER_FILE_NAME)));
}

// A bare name that looks like an SQLite URI is still just a file name.
TEST(Create, FileColonIsAName) {
    TempDir dir;
    // The name has to be passed bare, since a folder in front would hide the "file:" prefix; hence
    // the change of working directory. That is process-wide, so the checks up to the restoring
    // line are EXPECTs: an ASSERT would return early and leave later tests in a removed folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.root());
    // Read as a URI, this would name an in-memory database, and nothing would reach the disk.
    const std::string name = "file:ODD.DAT?mode=memory";
    std::string cause;
    EXPECT_TRUE(createQuestionFile(name, cause)) << cause;
    keyed::setFailureHandler(recordingHandler);
    keyed::KeyedFile file = keyed::open(name.c_str(), QUESTION_RECORD_LENGTH);
    if (file) {
        QuestionRecord question = makeQuestion(1, "q", "a");
        EXPECT_EQ(keyed::insert(&question), 1);
        keyed::close(file);
    }
    keyed::FileDescription description{};
    // Asked by its path in the folder, the file must exist under the literal name, question mark
    // included, and hold the one inserted record.
    EXPECT_TRUE(keyed::describeFile(dir.path(name), description, cause)) << cause;
    EXPECT_EQ(description.recordCount, 1);
    std::filesystem::current_path(previous);
}

// Question files hold the answers: whatever the umask, a new file and the -wal and -shm files
// of its first writer are readable and writable by their owner only.
TEST(Create, NewFilesOwnerOnly) {
    TempDir dir;
    const std::string path = dir.path("QZMOOT03.DAT");
    // With no mask, group or other bits requested at creation would stay visible in the file's
    // mode. The mask belongs to the whole process, so it is put back straight after the creation.
    const mode_t previousMask = ::umask(0);
    createQuestionFile(path);
    ::umask(previousMask);
    keyed::setFailureHandler(recordingHandler);
    keyed::KeyedFile file = keyed::open(path.c_str(), QUESTION_RECORD_LENGTH);
    ASSERT_NE(file, nullptr);
    QuestionRecord question = makeQuestion(1, "Secret?", "answer");
    ASSERT_EQ(keyed::insert(&question), 1);
    // Checked while the file is open, because SQLite normally deletes the -wal and -shm files when
    // the last connection closes.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat((path + suffix).c_str(), &info), 0) << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "QZMOOT03.DAT" << suffix;
    }
    keyed::close(file);
}

// A player file with three records, damaged afterwards by `damage` (SQL run on it directly).
class Damaged : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// The check finds each kind of damage.
TEST_P(Damaged, Found) {
    TempDir dir;
    const std::string path = dir.path(PLAYER_FILE_NAME);
    createPlayerFile(path);
    keyed::setFailureHandler(recordingHandler);
    keyed::KeyedFile file = keyed::open(path.c_str(), PLAYER_RECORD_LENGTH);
    ASSERT_NE(file, nullptr);
    // The damage statements rely on this order and total: a, b and c get positions 1, 2 and 3,
    // each with total 7.
    for (const char* id : {"a", "b", "c"}) {
        PlayerRecord player = makePlayer(id, 7);
        ASSERT_EQ(keyed::insert(&player), 1);
    }
    keyed::close(file);
    std::vector<std::string> problems;
    // The file must pass before it is touched, or the failure below would prove nothing about the
    // damage.
    EXPECT_TRUE(keyed::checkFile(path, problems)) << (problems.empty() ? "" : problems[0]);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // An UPDATE that matches no row also returns SQLITE_OK, so this catches faulty SQL but not a
    // wrong position.
    ASSERT_EQ(sqlite3_exec(db, GetParam().second, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    problems.clear();
    EXPECT_FALSE(keyed::checkFile(path, problems)) << GetParam().first;
    EXPECT_FALSE(problems.empty());
}

// k0 and k1 hold copies of each record's keys, and the first cases make copy and record disagree:
// k1 becomes 8 where the record says 7. User-IDs are kept folded to capitals, so x'62', a small b,
// is wrong for player b. For the doubled key the unique index must go first, as it would refuse
// the UPDATE; the record's first byte changes along with k0 so that the two still match.
INSTANTIATE_TEST_SUITE_P(
    , Damaged,
    ::testing::Values(
        std::make_pair("total differs", "UPDATE records SET k1 = 8 WHERE position = 2"),
        std::make_pair("user-ID differs", "UPDATE records SET k0 = x'5A' WHERE position = 1"),
        std::make_pair("user-ID not folded", "UPDATE records SET k0 = x'62' WHERE position = 2"),
        std::make_pair("short record", "UPDATE records SET data = x'00' WHERE position = 3"),
        std::make_pair("unique key twice",
                       "DROP INDEX key0; UPDATE records SET k0 = x'41', "
                       "data = x'61' || substr(data, 2) WHERE position = 2"),
        std::make_pair("index missing", "DROP INDEX key1"),
        std::make_pair("description bad", "UPDATE keyed_keys SET type = 'float' WHERE number = 1")),
    [](const auto& testInfo) {
        // GoogleTest allows only letters, digits and underscores in these names, so "user-ID
        // differs" becomes "user_ID_differs". Descriptions must stay distinct after this
        // replacement, because duplicate test names are rejected.
        std::string name = testInfo.param.first;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
