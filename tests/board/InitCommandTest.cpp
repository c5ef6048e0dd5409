// `bbshost init` run as a separate process into temporary folders: the files it makes, the
// questions in rooms 0 to 4 read back through the keyed layer, the sysop account, the password
// sources, and what it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AccountsTestSupport.h"
#include "board/BoardConfig.h"
#include "board/accounts/AccountStore.h"
#include "board/admin/FreshDrawChoice.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"

namespace fs = std::filesystem;
using accountstest::CommandResult;
using accountstest::runBbshost;

namespace {

const std::string PASSWORD = "sysop-secret-1";

int64_t recordCount(const fs::path& path) {
    keyed::FileDescription description{};
    std::string cause;
    EXPECT_TRUE(keyed::describeFile(path.string(), description, cause)) << path << ": " << cause;
    return description.recordCount;
}

std::optional<server::Account> accountIn(const fs::path& dir, const std::string& userId) {
    server::AccountStore store;
    std::string cause;
    EXPECT_TRUE(store.open((dir / "accounts.db").string(), cause)) << cause;
    return store.find(userId);
}

// One board made for the whole suite: init is slow (five imports and an Argon2id hash).
class Inited : public testing::Test {
protected:
    static void SetUpTestSuite() {
        temp = new accountstest::TempDir();
        board = temp->path("board");
        result =
            new CommandResult(runBbshost({"init", board.string(), "--sysop-password", PASSWORD}));
    }
    static void TearDownTestSuite() {
        delete result;
        delete temp;
    }
    static accountstest::TempDir* temp;
    static fs::path board;
    static CommandResult* result;
};
accountstest::TempDir* Inited::temp = nullptr;
fs::path Inited::board;
CommandResult* Inited::result = nullptr;

TEST_F(Inited, MakesEveryFile) {
    ASSERT_EQ(result->status, 0) << result->out << result->err;
    for (const char* name :
         {"bbshost.toml", "QZMOOT.MCV", "QZMOOT.MDF", "accounts.db", "QZMOOTPL.DAT"})
        EXPECT_TRUE(fs::exists(board / name)) << name;
    for (int room = 0; room < ROOM_COUNT; ++room) {
        std::vector<std::string> problems;
        EXPECT_TRUE(keyed::checkFile((board / questionFileName(room)).string(), problems))
            << questionFileName(room) << ": " << (problems.empty() ? "" : problems[0]);
    }
    std::vector<std::string> problems;
    EXPECT_TRUE(keyed::checkFile((board / PLAYER_FILE_NAME).string(), problems));
    EXPECT_FALSE(fs::exists(board / "QZLOAD.log")) << "a good import leaves no log";
    EXPECT_EQ(result->out.find(PASSWORD), std::string::npos) << "a given password is never echoed";
}

// The board's message file is the shipped one with the fresh draw chosen.
TEST_F(Inited, DrawsFresh) {
    ASSERT_EQ(result->status, 0) << result->err;
    std::string shipped =
        accountstest::readFile(fs::path(BBSHOST_PATH).parent_path() / "QZMOOT.MCV");
    const std::string line = "120 DRAWMODE  text       {random}";
    ASSERT_NE(shipped.find(line), std::string::npos);
    shipped.replace(shipped.find(line), line.size(), "120 DRAWMODE  text       {fresh}");
    EXPECT_EQ(accountstest::readFile(board / "QZMOOT.MCV"), shipped);
    EXPECT_NE(result->out.find("questions drawn fresh"), std::string::npos) << result->out;
}

// A message file without the draw entry gets it added at its end, the rest unchanged.
TEST(Init, FreshDrawAddedToOlderFile) {
    accountstest::TempDir temp;
    const fs::path file = temp.path("QZMOOT.MCV");
    std::ofstream(file, std::ios::binary) << "5   TICKSECS  num 5 60   {15}";
    std::string cause;
    ASSERT_TRUE(server::chooseFreshDraw(file.string(), cause)) << cause;
    EXPECT_EQ(accountstest::readFile(file),
              "5   TICKSECS  num 5 60   {15}\n120 DRAWMODE  text       {fresh}\n");
    EXPECT_FALSE(server::chooseFreshDraw(temp.path("missing.MCV").string(), cause));
}

// The draw entry is found as the file's grammar reads it: a value over two lines is replaced
// whole, a line of another entry's text that looks like the entry is left alone, and the rest of
// the file stays byte for byte.
TEST(Init, FreshDrawFoundByGrammar) {
    struct Case {
        const char* before;
        const char* after;
    } const cases[] = {
        {"120 DRAWMODE text {ran\ndom} # draw\r\n5 TICKSECS num 5 60 {15}\r\n",
         "120 DRAWMODE text {fresh} # draw\r\n5 TICKSECS num 5 60 {15}\r\n"},
        {"45 LOGONANN msg {first\n120 \\{random\\}}\n120 DRAWMODE text\t{random}\n",
         "45 LOGONANN msg {first\n120 \\{random\\}}\n120 DRAWMODE text\t{fresh}\n"},
    };
    for (const Case& c : cases) {
        accountstest::TempDir temp;
        const fs::path file = temp.path("QZMOOT.MCV");
        std::ofstream(file, std::ios::binary) << c.before;
        std::string cause;
        ASSERT_TRUE(server::chooseFreshDraw(file.string(), cause)) << cause;
        EXPECT_EQ(accountstest::readFile(file), c.after) << c.before;
    }
}

// A message file that does not parse is refused, with its line, and left as it was.
TEST(Init, FreshDrawRefusesBadFile) {
    accountstest::TempDir temp;
    const fs::path file = temp.path("QZMOOT.MCV");
    const std::string text = "5 TICKSECS num 5 60 {15}\n120 DRAWMODE text {random\n";
    std::ofstream(file, std::ios::binary) << text;
    std::string cause;
    EXPECT_FALSE(server::chooseFreshDraw(file.string(), cause));
    EXPECT_NE(cause.find("line 2"), std::string::npos) << cause;
    EXPECT_EQ(accountstest::readFile(file), text);
}

// Files have the quiz record lengths and keys.
TEST_F(Inited, FilesHaveQuizLayouts) {
    ASSERT_EQ(result->status, 0) << result->err;
    keyed::FileDescription question{}, player{};
    std::string cause;
    ASSERT_TRUE(keyed::describeFile((board / "QZMOOT07.DAT").string(), question, cause)) << cause;
    ASSERT_TRUE(keyed::describeFile((board / "QZMOOTPL.DAT").string(), player, cause)) << cause;
    EXPECT_EQ(question.recordLength, static_cast<int16_t>(sizeof(QuestionRecord)));
    EXPECT_EQ(player.recordLength, static_cast<int16_t>(sizeof(PlayerRecord)));
    ASSERT_EQ(question.keys.size(), 1u);
    EXPECT_FALSE(question.keys[0].duplicates);
    ASSERT_EQ(player.keys.size(), 2u);
    EXPECT_TRUE(player.keys[0].foldCase);
    EXPECT_TRUE(player.keys[1].duplicates);
    EXPECT_EQ(player.recordCount, 0);
}

// Sample questions fill rooms zero to four.
TEST_F(Inited, SamplesFillRooms0To4) {
    ASSERT_EQ(result->status, 0) << result->err;
    const char* sets[] = {"general.txt", "science.txt", "geography.txt", "history.txt",
                          "computing.txt"};
    for (int room = 0; room < 5; ++room) {
        // The set's own line count says how many pairs it holds (no blank lines in the sets).
        std::ifstream text(fs::path(DATA_DIR) / sets[room]);
        int64_t lines = 0;
        for (std::string line; std::getline(text, line);) ++lines;
        int64_t stored = recordCount(board / questionFileName(room));
        EXPECT_GE(stored, 60) << sets[room];
        EXPECT_EQ(stored, lines / 2) << sets[room];
    }
    for (int room = 5; room < ROOM_COUNT; ++room)
        EXPECT_EQ(recordCount(board / questionFileName(room)), 0);
    keyed::KeyedFile file =
        keyed::open((board / "QZMOOT02.DAT").string().c_str(), sizeof(QuestionRecord));
    ASSERT_NE(file, nullptr);
    QuestionRecord record{};
    int16_t number = 1;
    EXPECT_EQ(keyed::obtain(&record, &number, QUESTION_KEY_NUMBER, GET_EQUAL), 1)
        << "questions are numbered from 1";
    keyed::close(file);
}

TEST_F(Inited, SysopHasKeyAndPassword) {
    ASSERT_EQ(result->status, 0) << result->err;
    std::optional<server::Account> sysop = accountIn(board, "sysop");
    ASSERT_TRUE(sysop);
    EXPECT_EQ(sysop->userId, "Sysop");
    EXPECT_EQ(sysop->keys, std::vector<std::string>{"SYSOP"});
    EXPECT_TRUE(server::verifyPassword(sysop->passwordHash, PASSWORD));
    EXPECT_FALSE(server::verifyPassword(sysop->passwordHash, PASSWORD + "x"));
}

// Configuration loads and names the built module.
TEST_F(Inited, ConfigNamesBuiltModule) {
    ASSERT_EQ(result->status, 0) << result->err;
    server::BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::loadBoardConfig((board / "bbshost.toml").string(), config, cause)) << cause;
    ASSERT_EQ(config.modules.size(), 1u);
    EXPECT_TRUE(fs::path(config.modules[0]).is_absolute());
    EXPECT_TRUE(fs::exists(config.modules[0])) << config.modules[0];
    EXPECT_EQ(fs::path(config.modules[0]).filename(), "QZMOOT.so");
}

// Ssh host key is private and its fingerprint is shown.
TEST_F(Inited, SshKeyAndFingerprint) {
    ASSERT_EQ(result->status, 0) << result->err;
    const fs::path key = board / "ssh_host_ed25519_key";
    EXPECT_EQ(fs::status(key).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    CommandResult listed = accountstest::runProgram("ssh-keygen", {"-lf", key.string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const size_t start = listed.out.find("SHA256:");
    const std::string fingerprint = listed.out.substr(start, listed.out.find(' ', start) - start);
    EXPECT_NE(result->out.find(fingerprint), std::string::npos) << result->out;
    CommandResult shown = runBbshost({"ssh-fingerprint", board.string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out.substr(0, shown.out.find(' ')), fingerprint) << shown.out;
    CommandResult publicHalf = accountstest::runProgram("ssh-keygen", {"-y", "-f", key.string()});
    std::istringstream words(publicHalf.out);
    std::string type, blob;
    words >> type >> blob;
    ASSERT_FALSE(blob.empty()) << publicHalf.out;
    EXPECT_NE(shown.out.find("\n" + type + " " + blob + "\n"), std::string::npos)
        << shown.out << publicHalf.out;
    EXPECT_EQ(shown.out.find("PRIVATE"), std::string::npos);

    server::BoardConfig config;
    std::string cause;
    ASSERT_TRUE(server::loadBoardConfig((board / "bbshost.toml").string(), config, cause)) << cause;
    EXPECT_TRUE(config.sshEnabled);
    EXPECT_EQ(config.sshPort, 2222);
    EXPECT_EQ(runBbshost({"ssh-fingerprint", (board / "nowhere").string()}).status, 1);
    EXPECT_EQ(runBbshost({"ssh-fingerprint"}).status, 2);
}

// Answers, scores and password hashes: nobody but the board's owner may read them.
TEST_F(Inited, EverythingOwnerOnly) {
    ASSERT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(fs::status(board).permissions(), fs::perms::owner_all);
    std::vector<std::string> names = {"bbshost.toml", "QZMOOT.MCV", "QZMOOT.MDF", "accounts.db",
                                      PLAYER_FILE_NAME};
    for (int room = 0; room < ROOM_COUNT; ++room) names.push_back(questionFileName(room));
    for (const std::string& name : names)
        EXPECT_EQ(fs::status(board / name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
    for (const fs::directory_entry& entry : fs::directory_iterator(board))
        EXPECT_EQ(entry.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << entry.path().filename();
}

// bbshost need not be on the PATH: the commands init shows run as they are typed.
TEST_F(Inited, StartCommandRealPath) {
    ASSERT_EQ(result->status, 0) << result->err;
    const std::string start = "Start it with:  " + fs::canonical(BBSHOST_PATH).string() +
                              " serve " + board.string() + "\n";
    EXPECT_NE(result->out.find(start), std::string::npos) << result->out;
}

// The board made by init serves its web pages: init says where to open them.
TEST_F(Inited, TellsTheWebAddress) {
    ASSERT_EQ(result->status, 0) << result->err;
    EXPECT_NE(result->out.find("In a browser, open http://localhost:8023 "), std::string::npos)
        << result->out;
}

// Second init is refused and changes nothing.
TEST_F(Inited, SecondInitRefused) {
    ASSERT_EQ(result->status, 0) << result->err;
    const std::string hostKeyBefore = accountstest::readFile(board / "ssh_host_ed25519_key");
    const std::string configBefore = accountstest::readFile(board / "bbshost.toml");
    const std::string hashBefore = accountIn(board, "Sysop")->passwordHash;
    CommandResult again =
        runBbshost({"init", board.string(), "--sysop-password", "another-password"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds a board"), std::string::npos) << again.err;
    EXPECT_EQ(accountstest::readFile(board / "bbshost.toml"), configBefore);
    EXPECT_EQ(accountstest::readFile(board / "ssh_host_ed25519_key"), hostKeyBefore);
    EXPECT_EQ(accountIn(board, "Sysop")->passwordHash, hashBefore);
    EXPECT_GE(recordCount(board / "QZMOOT00.DAT"), 60);
}

// Password from the environment and another sysop name.
TEST(Init, PasswordFromEnvironment) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("b");
    CommandResult result =
        runBbshost({"init", board.string(), "--sysop", "Boss"}, "", "from-the-environment");
    ASSERT_EQ(result.status, 0) << result.err;
    std::optional<server::Account> boss = accountIn(board, "Boss");
    ASSERT_TRUE(boss);
    EXPECT_TRUE(server::verifyPassword(boss->passwordHash, "from-the-environment"));
    EXPECT_FALSE(accountIn(board, "Sysop"));
    EXPECT_EQ(result.out.find("from-the-environment"), std::string::npos);
}

// Without any password and no terminal, one is generated and shown once.
TEST(Init, GeneratedPasswordShown) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("b");
    CommandResult result = runBbshost({"init", board.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Write this password down"), std::string::npos) << result.out;
    // The password is the one indented line after "with the password".
    size_t at = result.out.find("\n    ");
    ASSERT_NE(at, std::string::npos) << result.out;
    std::string password = result.out.substr(at + 5, 16);
    EXPECT_EQ(result.out.find('\n', at + 1), at + 5 + 16) << result.out;
    EXPECT_TRUE(server::verifyPassword(accountIn(board, "Sysop")->passwordHash, password))
        << password;
    EXPECT_EQ(result.out.find(password), result.out.rfind(password)) << "shown once";
    EXPECT_EQ(accountstest::readFile(board / "bbshost.toml").find(password), std::string::npos);
}

// A folder that was there keeps its permissions and the sysop is told.
TEST(Init, OldFolderKeepsMode) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("shared");
    fs::create_directory(board);
    fs::permissions(board, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    CommandResult result = runBbshost({"init", board.string(), "--sysop-password", PASSWORD});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("other users can look into " + board.string()), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("chmod 700 " + board.string()), std::string::npos) << result.out;
    EXPECT_EQ(fs::status(board).permissions() & fs::perms::others_all,
              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(fs::status(board / "QZMOOT05.DAT").permissions() & fs::perms::others_all,
              fs::perms::none);
}

// Each says what is wrong in a sentence, then the usage.
TEST(Init, BadArgumentsAreUsageErrors) {
    accountstest::TempDir temp;
    const std::string dir = temp.path("b").string();
    struct Case {
        std::vector<std::string> words;
        std::string said;  // the first line on standard error, after "bbshost init: "
    };
    const Case cases[] = {
        {{"init"}, "No DIR given."},
        {{"init", dir, "extra"}, "One DIR only."},
        {{"init", dir, "--colour", "red"}, "Unknown option --colour."},
        {{"init", dir, "--sysop"}, "Option --sysop needs a value."},
        {{"init", dir, "--sysop", "no", "--sysop-password", PASSWORD},
         "--sysop: A user-ID is 3 to 29 characters long."},
        {{"init", dir, "--sysop", "has space", "--sysop-password", PASSWORD},
         "--sysop: A user-ID holds letters, digits, '.', '_' and '-' only."},
        {{"init", dir, "--sysop-password", ""}, "--sysop-password is empty."},
    };
    for (const Case& c : cases) {
        CommandResult result = runBbshost(c.words);
        EXPECT_EQ(result.status, 2) << c.said << " " << result.err;
        EXPECT_TRUE(
            result.err.starts_with("bbshost init: " + c.said + "\nusage:\n  bbshost init DIR"))
            << result.err;
        EXPECT_FALSE(fs::exists(dir)) << "a usage error makes nothing";
    }
    CommandResult help = runBbshost({"init", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("BBSHOST_SYSOP_PASSWORD"), std::string::npos);
}

// Short password is refused before anything is made.
TEST(Init, ShortPasswordMakesNothing) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("b");
    CommandResult result = runBbshost({"init", board.string(), "--sysop-password", "short"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "bbshost init: A password is 8 to 128 characters long.\n");
    EXPECT_FALSE(fs::exists(board));
}

// Folder holding game files is refused and keeps them.
TEST(Init, GameFolderRefusedKept) {
    accountstest::TempDir temp;
    std::ofstream(temp.path("QZMOOT.MCV")) << "# the sysop's own texts\n";
    CommandResult result = runBbshost({"init", temp.root().string(), "--sysop-password", PASSWORD});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("QZMOOT.MCV"), std::string::npos) << result.err;
    EXPECT_EQ(accountstest::readFile(temp.path("QZMOOT.MCV")), "# the sysop's own texts\n");
    EXPECT_FALSE(fs::exists(temp.path("QZMOOT00.DAT")));
}

// Failed init removes what it made.
TEST(Init, FailedInitCleansUp) {
    // The account database cannot be made (directories stand where SQLite's side files go), so
    // init fails after the module files, the keyed files and the imports; all of them must go.
    accountstest::TempDir temp;
    const fs::path board = temp.root();
    for (const char* blocker : {"accounts.db-journal", "accounts.db-wal"})
        fs::create_directory(board / blocker);
    CommandResult result = runBbshost({"init", board.string(), "--sysop-password", PASSWORD});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("accounts.db"), std::string::npos) << result.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(board))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"accounts.db-journal", "accounts.db-wal"}));
}

}  // namespace

namespace {

// Password asked twice without echo.
TEST(InitTty, PasswordTwiceNoEcho) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("b");
    CommandResult result = accountstest::runOnTerminal(
        {"init", board.string()},
        {{"make one up): ", "typed-on-tty"}, {"again: ", "typed-on-tty"}});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.find("typed-on-tty"), std::string::npos)
        << "echo is off while typing: " << result.out;
    EXPECT_TRUE(server::verifyPassword(accountIn(board, "Sysop")->passwordHash, "typed-on-tty"));
}

// Different answers make nothing.
TEST(InitTty, DifferentAnswersFail) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("b");
    CommandResult result = accountstest::runOnTerminal(
        {"init", board.string()},
        {{"make one up): ", "first-answer"}, {"again: ", "second-answer"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("differ"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(board / "bbshost.toml"));
}

// Enter alone makes up a password.
TEST(InitTty, EnterAloneMakesOne) {
    accountstest::TempDir temp;
    const fs::path board = temp.path("b");
    CommandResult result =
        accountstest::runOnTerminal({"init", board.string()}, {{"make one up): ", ""}});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("Write this password down"), std::string::npos) << result.out;
}

}  // namespace
