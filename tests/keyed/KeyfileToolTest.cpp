// The keyfile tool run as a real process: help, usage errors (exit 2), create, create-quiz,
// info, dump and check on good and damaged files, with their exit statuses.
#include <sys/wait.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/keyed/KeyedTestSupport.h"

namespace {

using namespace keyedtest;

// What one run of the tool left behind; exitCode is -1 when the process did not exit normally, for
// instance when a signal ended it.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Makes one shell word that is taken literally. Within single quotes only the quote itself is
// special, so it is written as closing quote, escaped quote, opening quote: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class Tool : public ::testing::Test {
protected:
    // Runs the tool through the shell and waits for it, so both output files are complete when
    // they are read. Each run overwrites them, which is why their text is copied into the result.
    ToolRun keyfile(const std::vector<std::string>& arguments) {
        std::string command = quoted(KEYFILE_PATH);
        for (const std::string& word : arguments) command += " " + quoted(word);
        const std::string out = output.path("out"), err = output.path("err");
        const int status =
            std::system((command + " >" + quoted(out) + " 2>" + quoted(err)).c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
    }

    // Writes from the test's own process and closes the file before the tool is started on it.
    // Records are inserted in list order, which settles their positions.
    void addPlayers(const std::string& path,
                    std::initializer_list<std::pair<const char*, int32_t>> list) {
        keyed::KeyedFile file = keyed::open(path.c_str(), PLAYER_RECORD_LENGTH);
        ASSERT_NE(file, nullptr);
        for (const auto& [id, total] : list) {
            PlayerRecord player = makePlayer(id, total);
            ASSERT_EQ(keyed::insert(&player), 1);
        }
        keyed::close(file);
    }

    TempDir dir;
    // Kept apart from dir so that the captured output never lies among the files under test.
    TempDir output;
};

// The search resumes one character after each hit, so overlapping hits count as well: "aa" is
// found twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(Tool, HelpOnEveryCommand) {
    const ToolRun tool = keyfile({"--help"});
    EXPECT_EQ(tool.exitCode, 0);
    for (const char* command : {"create", "create-quiz", "info", "dump", "check"}) {
        EXPECT_NE(tool.out.find(command), std::string::npos) << command;
        const ToolRun help = keyfile({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        // Searching backwards from position 0 can match only at the very start, so the usage line
        // must open the help text.
        EXPECT_EQ(help.out.rfind(std::string("usage: keyfile ") + command + " ", 0), 0u)
            << help.out;
    }
    EXPECT_NE(keyfile({"create", "--help"}).out.find("offset:length:type[:dup][:fold]"),
              std::string::npos);
}

// Bad arguments exit with status 2 and say why.
TEST_F(Tool, BadArgumentsExit2) {
    const std::string file = dir.path("NEW.DAT");
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    // The file named here never exists, yet the info, dump and check rows expect 2, not the 1 that
    // a missing file gives: the arguments are judged before the file is. Each row also wants its
    // own words on the error output, so a refusal for another reason does not pass.
    const Case cases[] = {
        {{}, "usage: keyfile"},
        {{"frobnicate"}, "unknown command"},
        {{"create", file, "--key", "0:2:int16"}, "--length"},
        {{"create", file, "--length", "0", "--key", "0:2:int16"}, "--length"},
        {{"create", file, "--length", "10"}, "--key"},
        {{"create", file, "--length", "10", "--key", "0:2"}, "offset:length:type"},
        {{"create", file, "--length", "10", "--key", "0:2:float"}, "unknown key type"},
        {{"create", file, "--length", "10", "--key", "0:2:int16:dupe"}, "flag"},
        {{"create", file, "--length", "10", "--key", "0:4:int16"}, "2 bytes"},
        {{"create", file, "--length", "10", "--key", "8:4:int32"}, "outside the record"},
        {{"create", file, "--length", "10", "--key", "0:2:int16", "--colour"}, "unknown option"},
        {{"create-quiz"}, "DIR"},
        {{"info"}, "FILE"},
        {{"dump", file, "--key"}, "key number"},
        {{"check", file, file}, "FILE"},
    };
    for (const Case& c : cases) {
        const ToolRun run = keyfile(c.arguments);
        std::string shown;
        for (const auto& word : c.arguments) shown += word + " ";
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << "\n" << run.err;
    }
    EXPECT_FALSE(std::ifstream(file).good()) << "nothing made by a refused command";
}

TEST_F(Tool, CreateInfoNoOverwrite) {
    const std::string file = dir.path("T.DAT");
    // Gives --key in both spellings, as a separate word and with an equals sign. Keys are numbered
    // in the order given, not by offset, so the one at offset 4 becomes key 0.
    ToolRun run = keyfile(
        {"create", file, "--length", "64", "--key", "4:20:text:fold", "--key=0:2:int16:dup"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = keyfile({"info", file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("record length: 64"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("records: 0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key 0: 4:20:text:fold"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("key 1: 0:2:int16:dup"), std::string::npos) << run.out;

    // These arguments are well formed, so the status is 1 for a failed command, not 2 for a usage
    // error. The length differs from the first one, so the 64 read back below proves that the old
    // file stayed.
    run = keyfile({"create", file, "--length", "8", "--key", "0:2:int16"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("exists"), std::string::npos);
    EXPECT_NE(keyfile({"info", file}).out.find("record length: 64"), std::string::npos);
    EXPECT_EQ(keyfile({"info", dir.path("NONE.DAT")}).exitCode, 1);
}

// Create quiz twice makes eleven files then skips them.
TEST_F(Tool, CreateQuizTwice) {
    ToolRun run = keyfile({"create-quiz", dir.root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.out, "created"), 11) << run.out;
    // A file made anew would hold no records, so this player shows whether the second run left the
    // contents alone.
    addPlayers(dir.path(PLAYER_FILE_NAME), {{"kept", 3}});

    run = keyfile({"create-quiz", dir.root()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(countOf(run.out, "exists, skipped"), 11) << run.out;
    EXPECT_EQ(countOf(run.out, "created"), 0);

    for (int room = 0; room < ROOM_COUNT; ++room) {
        keyed::FileDescription description{};
        std::string cause;
        ASSERT_TRUE(keyed::describeFile(dir.path(questionFileName(room)), description, cause))
            << cause;
        EXPECT_EQ(description.recordLength, QUESTION_RECORD_LENGTH);
        ASSERT_EQ(description.keys.size(), 1u);
        EXPECT_EQ(description.keys[0].type, keyed::KeyType::Int16);
        EXPECT_FALSE(description.keys[0].duplicates);
    }
    keyed::FileDescription players{};
    std::string cause;
    ASSERT_TRUE(keyed::describeFile(dir.path(PLAYER_FILE_NAME), players, cause));
    EXPECT_EQ(players.recordLength, PLAYER_RECORD_LENGTH);
    EXPECT_EQ(players.recordCount, 1) << "the second run kept the existing file";
    // Key 0 is the user-ID, which ignores case, and key 1 the total, which several players may
    // share.
    ASSERT_EQ(players.keys.size(), 2u);
    EXPECT_TRUE(players.keys[0].foldCase);
    EXPECT_TRUE(players.keys[1].duplicates);
    EXPECT_EQ(keyfile({"create-quiz", dir.path("missing")}).exitCode, 1);
}

// Dump lists records in key order as hex.
TEST_F(Tool, DumpInKeyOrderAsHex) {
    ASSERT_EQ(keyfile({"create-quiz", dir.root()}).exitCode, 0);
    const std::string file = dir.path(PLAYER_FILE_NAME);
    // Insertion puts b at position 1, a at 2 and c at 3. By total, a with 5 comes first, then b
    // and c, whose equal 300s follow their positions, hence 2, 1, 3. A total above 255 also fills
    // a second byte, so the byte order shows in the dump.
    addPlayers(file, {{"b", 300}, {"a", 5}, {"c", 300}});
    ToolRun run = keyfile({"dump", file, "--key", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> positions, hex;
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        positions.push_back(line.substr(0, tab));
        hex.push_back(line.substr(tab + 1));
    }
    EXPECT_EQ(positions, (std::vector<std::string>{"2", "1", "3"}));
    ASSERT_EQ(hex.size(), 3u);
    EXPECT_EQ(hex[0].size(), 2u * PLAYER_RECORD_LENGTH);
    // "a", NUL, ..., then total 5 little-endian at offset 30.
    EXPECT_EQ(hex[0].substr(0, 4), "6100");
    // Each byte takes two hex digits, so offset 30 starts at character 60 and the four bytes of
    // the total take 8 characters. 300 is 0x012c, which gives 2c010000 with the low byte first.
    EXPECT_EQ(hex[0].substr(60, 8), "05000000");
    EXPECT_EQ(hex[1].substr(60, 8), "2c010000");
    EXPECT_EQ(hex[0].find_first_not_of("0123456789abcdef"), std::string::npos);

    run = keyfile({"dump", file});
    EXPECT_EQ(run.out.substr(0, 2), "2\t") << "key 0 by default: a, b, c";
    // The file has keys 0 and 1, so 2 is the first number out of range, and it counts as a bad
    // argument.
    EXPECT_EQ(keyfile({"dump", file, "--key", "2"}).exitCode, 2);
}

// Check passes a good file and lists damage.
TEST_F(Tool, CheckGoodAndDamaged) {
    ASSERT_EQ(keyfile({"create-quiz", dir.root()}).exitCode, 0);
    const std::string file = dir.path(PLAYER_FILE_NAME);
    addPlayers(file, {{"a", 1}, {"b", 2}});
    ToolRun run = keyfile({"check", file});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find(": ok"), std::string::npos);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Changes the key column alone: the record at position 2, player b, still holds total 2, and
    // the check has to notice that the two disagree.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE records SET k1 = 99 WHERE position = 2", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    run = keyfile({"check", file});
    EXPECT_EQ(run.exitCode, 1);
    // The finding goes to standard output and must name both the position and the key, so that the
    // damaged record can be located.
    EXPECT_NE(run.out.find("position 2: key 1"), std::string::npos) << run.out;
    EXPECT_EQ(keyfile({"check", dir.path("NONE.DAT")}).exitCode, 1);
}

}  // namespace
