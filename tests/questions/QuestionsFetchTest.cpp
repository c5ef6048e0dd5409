// `bbshost questions fetch` run as the real program against a local HTTPS server that answers
// as the Open Trivia Database would (answers of our own making), with its self-signed
// certificate trusted through --ca-file: pages, pauses, the rate limit, every response code,
// failures of the network and of the peer, --url packs, --dry-run, the room named and the
// credit recorded. No request leaves this machine.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/board/AccountsTestSupport.h"
#include "tests/questions/LocalHttpsServer.h"
#include "tests/questions/QuestionBoard.h"

namespace {

using accountstest::CommandResult;
using accountstest::readFile;
using accountstest::runBbshost;
using fetchtest::LocalHttpsServer;
using fetchtest::LoggedRequest;
using fetchtest::TestCertificate;
using Json = nlohmann::json;

// The value goes both to the program, through its environment, and to the server scenarios as
// "pauseMs", so the server judges the client by the pause the client was told to keep. The
// expected messages spell out 40 ms and 80 ms as text and have to change along with it.
constexpr int PAUSE_MS = 40;  // between requests, for the tests (the API's own is 5 s)

// Made at the first call and then shared by the tests of this process. The same certificate goes
// to the servers and, through --ca-file, to the program, which is why the program accepts the
// servers.
const TestCertificate& certificate() {
    static const TestCertificate made;
    return made;
}

// A board with the shipped message file, where rooms 5 to 9 have no name.
class FetchBoard : public questionstest::QuestionBoard {
public:
    // The board starts with the message file as shipped, so a test can tell a room named by the
    // fetch from one left alone. The setenv call changes the environment of the whole test
    // process; its last argument, 1, makes it replace a value already set.
    FetchBoard() {
        std::filesystem::copy_file(MESSAGE_FILE_PATH, path("QZMOOT.MCV"));
        setenv("BBSHOST_TEST_REQUEST_PAUSE_MS", std::to_string(PAUSE_MS).c_str(), 1);
    }
    std::string messageFile() const { return readFile(path("QZMOOT.MCV")); }
    // An empty text becomes a null Json rather than a parse error, so a test can ask is_null() to
    // learn that no credit was recorded.
    Json sources() const {
        const std::string text = readFile(path("question-sources.json"));
        return text.empty() ? Json() : Json::parse(text);
    }
};

// Standard base64 with padding: "True", 4 bytes, becomes the 8 characters "VHJ1ZQ==".
std::string base64(const std::string& text) {
    // The length from sodium counts the terminating NUL as well, 9 for "True", and
    // sodium_bin2base64 needs room for it.
    std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    // Drops that NUL, which would otherwise stay in the string as a character and end up in the
    // JSON.
    out.resize(out.size() - 1);
    return out;
}

// A true/false item of the API in base64: "Fact N holds." is true for odd N.
Json fact(int n) {
    // The answer follows from the number alone, so fact() and storedFact() agree without sharing
    // any data. The difficulty and category are the same for every item, whatever the request
    // asked for.
    const bool odd = n % 2 == 1;
    return {{"type", base64("boolean")},
            {"difficulty", base64("hard")},
            {"category", base64("Science & Nature")},
            {"question", base64("Fact " + std::to_string(n) + " holds.")},
            {"correct_answer", base64(odd ? "True" : "False")},
            {"incorrect_answers", {base64(odd ? "False" : "True")}}};
}

// The record the room stores for fact N.
std::pair<std::string, std::string> storedFact(int n) {
    // The words "True or false: " are not in the API's question; the fetch is expected to put them
    // in front. Fact 120 is even, so it is stored as "True or false: Fact 120 holds." with the
    // answer "False".
    return {"True or false: Fact " + std::to_string(n) + " holds.", n % 2 == 1 ? "True" : "False"};
}

// Puts the body under the key "json" of a scripted answer. Other answers in these tests use
// "body", "repeat" or "stall" in its place, with "status" and "type" beside them where needed.
Json json(const Json& body) {
    return {{"json", body}};
}

// Facts first .. first + count - 1 as an answer of the API.
Json page(int first, int count) {
    // Starts as an explicit array, so a count of 0 would still give [] and not null. page(51, 50)
    // holds facts 51 to 100, which lets consecutive pages continue one numbering.
    Json results = Json::array();
    for (int n = first; n < first + count; ++n) results.push_back(fact(n));
    return json({{"response_code", 0}, {"results", results}});
}

// A response code with an empty list of results. It also serves as the answer of the token route,
// where it stands for an API that hands out no token.
Json code(int value) {
    return json({{"response_code", value}, {"results", Json::array()}});
}

// The text is passed on unchecked, so a test can also hand out a token that the program has to
// refuse.
Json token(const std::string& text) {
    return json({{"response_code", 0}, {"response_message", "Token Generated"}, {"token", text}});
}

// The names are picked for the lookups: "science" occurs in both 17 and 18 and is ambiguous, while
// "Nature" occurs only in 17. Number 31 has a prefix and an "&", both of which the naming of a
// room has to deal with.
const Json CATEGORIES = json({{"trivia_categories",
                               {{{"id", 9}, {"name", "General Knowledge"}},
                                {{"id", 17}, {"name", "Science & Nature"}},
                                {{"id", 18}, {"name", "Science: Computers"}},
                                {{"id", 31}, {"name", "Entertainment: Japanese Anime & Manga"}}}}});

// The caller gives the total separately from its parts, and nothing here checks that they add up;
// the tests use 500 = 200 + 200 + 100.
Json count(int category, long total, long easy, long medium, long hard) {
    return json({{"category_id", category},
                 {"category_question_count",
                  {{"total_question_count", total},
                   {"total_easy_question_count", easy},
                   {"total_medium_question_count", medium},
                   {"total_hard_question_count", hard}}}});
}

// The answers of a path, in order (the last again and again).
using Answers = std::vector<Json>;

// A scenario of the API: the categories, a count for category 17 and a token, with the pages
// given.
Json apiScenario(const Answers& pages, const Answers& tokens = {token("tok1")}) {
    // "pauseMs" tells the server how long a client must wait, the basis of the flag that
    // expectPaced() reads. The routes are keyed by path without the query, so the one count
    // answer, written for category 17, is also what a request for another category gets.
    return {{"pauseMs", PAUSE_MS},
            {"routes",
             {{"/api_category.php", Answers{CATEGORIES}},
              {"/api_count.php", Answers{count(17, 500, 200, 200, 100)}},
              {"/api_token.php", tokens},
              {"/api.php", pages}}}};
}

CommandResult fetch(const FetchBoard& board, const LocalHttpsServer& server, int room,
                    std::vector<std::string> more) {
    // The words every fetch from the API needs come first and the test's own options after them.
    // Taking a FetchBoard, not just a directory, means the short pause has been set before the
    // program runs.
    std::vector<std::string> words = {
        "questions", "fetch",          board.dir(), std::to_string(room),
        "--api",     server.address(), "--ca-file", certificate().certificate()};
    words.insert(words.end(), more.begin(), more.end());
    return runBbshost(words);
}

std::vector<LoggedRequest> pagesAsked(const LocalHttpsServer& server) {
    // Keeps the requests in the order of the log and leaves out those for categories, counts and
    // tokens, so an index here is the index of a page.
    std::vector<LoggedRequest> pages;
    for (const LoggedRequest& request : server.requests())
        if (request.path == "/api.php") pages.push_back(request);
    return pages;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// No test's client asked again sooner than the pause after an answer.
void expectPaced(const LocalHttpsServer& server) {
    // The server decides what is early and marks the request in its log; this only reads the
    // marks, so it has to run after the program has ended.
    for (const LoggedRequest& request : server.requests())
        EXPECT_FALSE(request.early) << request.path << " came before the pause was over";
}

// 120 questions of a category in three pages with one token; the room named after the
// category, the credit recorded.
TEST(Fetch, SeveralPages) {
    FetchBoard board;
    // 120 questions at no more than 50 a page make requests for 50, 50 and 20, and the scripted
    // pages hold just as many.
    LocalHttpsServer server(certificate(), apiScenario({page(1, 50), page(51, 50), page(101, 20)}));
    const CommandResult result =
        fetch(board, server, 5,
              {"--category", "science & nature", "--difficulty", "medium", "--amount", "120"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<LoggedRequest> pages = pagesAsked(server);
    // Has to be an ASSERT: the loop below indexes the three entries of amounts by page number, and
    // a fourth page would read past them.
    ASSERT_EQ(pages.size(), 3u);
    const char* amounts[] = {"50", "50", "20"};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].query.at("amount"), amounts[i]);
        EXPECT_EQ(pages[i].query.at("token"), "tok1");
        EXPECT_EQ(pages[i].query.at("category"), "17");
        EXPECT_EQ(pages[i].query.at("difficulty"), "medium");
        EXPECT_EQ(pages[i].query.at("encode"), "base64");
    }
    expectPaced(server);
    const auto stored = board.questions(5);
    ASSERT_EQ(stored.size(), 120u);
    // The first and last facts, together with the count of 120, show that the pages were stored in
    // the order they came, starting at number 1.
    EXPECT_EQ(stored.front(), storedFact(1));
    EXPECT_EQ(stored.back(), storedFact(120));
    // The six requests are the category list, the count of the category, the token and the three
    // pages.
    EXPECT_TRUE(has(result.out, "fetched 120 questions in 6 requests")) << result.out;
    EXPECT_TRUE(has(result.out, "stored 120 questions in room 5 as numbers 1 to 120"))
        << result.out;
    EXPECT_FALSE(has(result.out, "has no name")) << "the room is named, not warned of";
    EXPECT_FALSE(has(result.out, "out of reach")) << "rooms 0 to 4 have names";
    EXPECT_TRUE(has(result.err, "waiting 40 ms before each request")) << result.err;

    // The category's full name becomes the description of the room, and the part before " & " its
    // short name. The strings include the column spacing, so they also hold the fetch to the
    // layout of the file.
    const std::string mcv = board.messageFile();
    EXPECT_TRUE(has(mcv, "28  GAME5     text       {Science}")) << mcv;
    EXPECT_TRUE(has(mcv, "29  GAMEDES5  text       {Science & Nature}")) << mcv;
    EXPECT_TRUE(has(result.out,
                    "room 5 is named \"Science\" (\"Science & Nature\") in QZMOOT.MCV: "
                    "restart the board"))
        << result.out;
    // One fetch leaves one entry, which covers its whole range of numbers, 1 to 120, not one entry
    // for each page.
    const Json sources = board.sources();
    ASSERT_EQ(sources["sources"].size(), 1u) << sources.dump();
    const Json& source = sources["sources"][0];
    EXPECT_EQ(source["room"], 5);
    EXPECT_EQ(source["first"], 1);
    EXPECT_EQ(source["last"], 120);
    EXPECT_EQ(source["licence"], "CC BY-SA 4.0");
    EXPECT_EQ(source["source"], "the Open Trivia Database (opentdb.com)");
    EXPECT_EQ(source["query"], "category 17 (Science & Nature), medium");
    EXPECT_EQ(source["fetched"].get<std::string>().size(), 10u);
    EXPECT_TRUE(has(result.out,
                    "Questions from the Open Trivia Database (opentdb.com), CC BY-SA "
                    "4.0"))
        << result.out;

    // A second fetch into the named room leaves its name and adds its own credit.
    LocalHttpsServer again(certificate(), apiScenario({page(200, 10)}));
    const CommandResult more = fetch(board, again, 5, {"--amount", "10"});
    ASSERT_EQ(more.status, 0) << more.out << more.err;
    EXPECT_EQ(board.messageFile(), mcv);
    EXPECT_EQ(board.questions(5).size(), 130u);
    EXPECT_EQ(board.sources()["sources"].size(), 2u);
    // Without --category the parameter is left out of the request altogether, not sent empty.
    EXPECT_EQ(pagesAsked(again).at(0).query.count("category"), 0u);
}

// The API's answers of a first page (after the token), and what the fetch makes of each.
TEST(Fetch, ResponseCodes) {
    // pages and tokens are the answers of their routes in order, the last one repeated. status is
    // the exit status of the program, stored the number of questions in the room afterwards.
    struct Case {
        const char* name;
        Answers pages;
        Answers tokens;
        int status;
        std::size_t stored;
        const char* said;  // in the output or the errors
        std::size_t tokenRequests;
    };
    const Answers oneToken = {token("tok1")};
    // What was fetched before a failure decides the outcome. With nothing fetched the status is 2,
    // but code 4 after a full page keeps its 50 questions and ends with 0. In "token not found,
    // renewed" code 3 leads to a second token request, and the three pages after it bring all 120.
    // The two cases with a bad token have a good page waiting, so only the token can make them
    // fail.
    const Case cases[] = {
        {"no results", {code(1)}, oneToken, 2, 0, "none was fetched", 1},
        {"invalid parameter", {code(2)}, oneToken, 2, 0, "response code 2 (invalid parameter", 1},
        {"token not found, renewed",
         {code(3), page(1, 50), page(51, 50), page(101, 20)},
         {token("old"), token("new")},
         0,
         120,
         "asking for a new one",
         2},
        {"token not found twice",
         {code(3), code(3)},
         {token("a"), token("b")},
         2,
         0,
         "lost a new session token",
         2},
        {"token empty after a page",
         {page(1, 50), code(4)},
         oneToken,
         0,
         50,
         "response code 4 (token empty",
         1},
        {"undocumented code", {code(9)}, oneToken, 2, 0, "response code 9", 1},
        {"no token", {page(1, 5)}, {code(2)}, 2, 0, "no session token", 1},
        {"a token that is no token", {page(1, 5)}, {token("a&b=c")}, 2, 0, "letters and digits", 1},
        {"no JSON", {{{"body", "<html>"}, {"type", "text/html"}}}, oneToken, 2, 0, "not JSON", 1},
        {"HTTP status",
         {{{"status", 503}, {"body", "down"}}},
         oneToken,
         2,
         0,
         "answered with HTTP status 503",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board and server for each case: the answers are used up in order, and the counts
        // of questions and requests must start at zero.
        FetchBoard board;
        LocalHttpsServer server(certificate(), apiScenario(c.pages, c.tokens));
        const CommandResult result = fetch(board, server, 6, {"--amount", "120"});
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(board.questions(6).size(), c.stored);
        // The sentence may be in either stream, as a run that still succeeds can explain itself
        // there too, so both are searched as one text.
        EXPECT_TRUE(has(result.out + result.err, c.said)) << result.out << result.err;
        std::size_t tokens = 0;
        // The comparison adds 1 for a token request and 0 for any other.
        for (const LoggedRequest& request : server.requests())
            tokens += request.path == "/api_token.php";
        EXPECT_EQ(tokens, c.tokenRequests);
        // A fetch that stored nothing must leave no trace: no credit, and the name of room 6 still
        // empty.
        if (c.stored == 0) {
            EXPECT_TRUE(board.sources().is_null()) << "no credit without questions";
            EXPECT_TRUE(has(board.messageFile(), "31  GAME6     text       {}"));
        }
        expectPaced(server);
    }
}

// "Too many requests" (response code 5, HTTP 429) is waited out and asked again, a few times.
TEST(Fetch, RateLimit) {
    struct Case {
        const char* name;
        Answers pages;
        int status;
        std::size_t stored;
        std::size_t asked;
    };
    // The HTTP status and the code in the body both say "too many", as an answer with status 429
    // may still carry the API's JSON.
    const Json tooMany = {{"status", 429}, {"json", {{"response_code", 5}}}};
    // Each refusal costs one request, so two refusals and a page make 3. In the last case the
    // single answer repeats for ever, and the count of 3 shows that the program gives up by
    // itself.
    const Case cases[] = {
        {"code 5, then the page", {code(5), code(5), page(1, 20)}, 0, 20, 3},
        {"HTTP 429, then the page", {tooMany, page(1, 20)}, 0, 20, 2},
        {"code 5 each time", {code(5)}, 2, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FetchBoard board;
        LocalHttpsServer server(certificate(), apiScenario(c.pages));
        const CommandResult result = fetch(board, server, 7, {"--amount", "20"});
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(board.questions(7).size(), c.stored);
        EXPECT_EQ(pagesAsked(server).size(), c.asked);
        // 80 ms is twice PAUSE_MS. Every case begins with a refusal, so this sentence about the
        // second try is expected in all of them, including the one that fails in the end.
        EXPECT_TRUE(has(result.err,
                        "says too many requests: waiting 80 ms and asking again (try "
                        "2 of 3)"))
            << result.err;
        if (c.status != 0) {
            EXPECT_TRUE(has(result.err, "still refused after 3 tries")) << result.err;
        } else {
            // Room 7 comes after rooms 5 and 6, which have no name in the shipped message file, so
            // a successful fetch has to say that it cannot be reached yet.
            EXPECT_TRUE(has(result.out,
                            "room 7 stays out of reach until rooms 5 and 6 have a "
                            "name too"))
                << result.out;
        }
        expectPaced(server);
    }
}

// A TCP port that takes connections and never says a word.
class SilentPort {
public:
    // The port is left at 0, so the system picks a free one. Nothing here calls accept(): once
    // listen() has been called the kernel completes connections on its own, so a client gets
    // connected and then waits in vain for the TLS handshake.
    SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: bind() fixes the port, listen() opens it, and getsockname() then
        // overwrites address with the port that was chosen.
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(socket_, 4) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no silent port");
        // The port comes back in network byte order; without ntohs() the address built from it
        // would name another port on a little-endian machine.
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, which closedPort() relies on.
    ~SilentPort() { close(socket_); }
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// A port nothing listens on: one taken and let go again.
int closedPort() {
    // The number is read before the destructor closes the socket, so the caller gets a port that
    // was free a moment ago and now refuses connections.
    SilentPort taken;
    return taken.port();
}

// Failures of the network and of the peer: nothing stored, and a sentence that says why.
TEST(Fetch, NetworkFailures) {
    // An answer that does not come to its end, so only the client's own --timeout can stop the
    // wait.
    const Json stall = {{"stall", true}};
    LocalHttpsServer stalling(
        certificate(),
        {{"routes", {{"/api_token.php", Answers{stall}}, {"/api.php", Answers{stall}}}}});
    // 1024 * 1024 + 1 = 1048577 bytes, one more than the cap of 1048576 that the error names.
    const Json tooLarge = {{"repeat", {"x", 1024 * 1024 + 1}}, {"type", "text/plain"}};
    // The token is answered properly here, so the run gets as far as the page and fails on its
    // size.
    LocalHttpsServer huge(
        certificate(),
        {{"routes", {{"/api_token.php", Answers{token("t")}}, {"/api.php", Answers{tooLarge}}}}});
    // Lives until the end of the test, as the port must stay open while the cases run.
    const SilentPort silent;
    const std::string ca = certificate().certificate();
    // An empty caFile means that --ca-file is left out, not that it is given an empty value.
    struct Case {
        const char* name;
        std::string api;
        std::string caFile;
        std::string said;
    };
    const Case cases[] = {
        {"a server that stalls", stalling.address(), ca,
         "reading the answer of localhost:" + std::to_string(stalling.port()) +
             " took longer than 1 s"},
        {"a server that never shakes hands", "https://localhost:" + std::to_string(silent.port()),
         ca, "the TLS handshake with"},
        {"a certificate nobody vouches for", stalling.address(), "",
         "does not verify: self-signed certificate"},
        {"a certificate for another name", "https://127.0.0.1:" + std::to_string(stalling.port()),
         ca, "does not verify: IP address mismatch"},
        {"a name that does not resolve", "https://nowhere.invalid", ca,
         "cannot find the address of nowhere.invalid"},
        {"a port nobody listens on", "https://127.0.0.1:" + std::to_string(closedPort()), ca,
         "Connection refused"},
        {"an answer too large", huge.address(), ca, "is larger than 1048576 bytes"},
        {"a CA file that holds none", stalling.address(), "/dev/null",
         "no certificate can be read from it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FetchBoard board;
        // Not built with fetch(), which always passes the shared certificate; here the address and
        // the CA file vary. The timeout of 1 second is the "1 s" in the message of the stalling
        // case.
        std::vector<std::string> words = {"questions", "fetch", board.dir(), "8",
                                          "--api",     c.api,   "--timeout", "1"};
        if (!c.caFile.empty()) words.insert(words.end(), {"--ca-file", c.caFile});
        const CommandResult result = runBbshost(words);
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_TRUE(has(result.err, c.said)) << result.err;
        EXPECT_TRUE(board.questions(8).empty());
    }
}

// Packs from an https address: read as import reads files, within the size cap and of a type
// of text.
TEST(Fetch, FromUrl) {
    // Two questions, one to a line, with the answer after the "*". The command names no format, so
    // the program has to guess it from this text.
    const std::string pack = "Capital of France?*Paris\nLargest planet?*Jupiter\n";
    auto answer = [](const std::string& body, const char* type) {
        return Json{{"body", body}, {"type", type}};
    };
    // "Q?*A\n" is 5 bytes and 16777216 / 5 rounds down to 3355443, which makes 16777215 bytes,
    // still within the cap. The added 1 brings it to 16777220, 4 bytes too many. Apart from its
    // size the text is of an accepted type, so only the cap can refuse it.
    LocalHttpsServer server(
        certificate(),
        {{"routes",
          {{"/packs/planets.star", Answers{answer(pack, "text/plain; charset=utf-8")}},
           {"/big.star",
            Answers{{{"repeat", {"Q?*A\n", 16 * 1024 * 1024 / 5 + 1}}, {"type", "text/plain"}}}},
           {"/page.html", Answers{answer("<html></html>", "text/html")}},
           {"/image.png", Answers{answer("PNG", "image/png")}},
           {"/moved", Answers{{{"status", 302}, {"body", ""}}}},
           {"/missing", Answers{{{"status", 404}, {"body", "no"}}}}}}});
    struct Case {
        const char* path;
        int status;
        std::size_t stored;
        const char* said;
    };
    // The redirect is reported as a failure and not followed. "text/plain; charset=utf-8" shows
    // that a parameter after the type does no harm.
    const Case cases[] = {
        {"/packs/planets.star", 0, 2, "format star (guessed"},
        {"/big.star", 2, 0, "is larger than 16777216 bytes"},
        {"/page.html", 2, 0, "a web page, not a question pack"},
        {"/image.png", 2, 0, "of type image/png, which no question pack is"},
        {"/moved", 2, 0, "moved (HTTP status 302)"},
        {"/missing", 2, 0, "answered with HTTP status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FetchBoard board;
        // Kept in a variable because the credit must record exactly the address that was given.
        const std::string url = server.address() + c.path;
        const CommandResult result = runBbshost({"questions", "fetch", board.dir(), "9", "--url",
                                                 url, "--ca-file", certificate().certificate()});
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(board.questions(9).size(), c.stored);
        EXPECT_TRUE(has(result.out + result.err, c.said)) << result.out << result.err;
        // The program knows no licence for a pack from an arbitrary address, so it records the
        // address and leaves the licence empty.
        if (c.stored > 0) {
            EXPECT_EQ(board.sources()["sources"][0]["address"], url);
            EXPECT_EQ(board.sources()["sources"][0]["licence"], "");
            EXPECT_TRUE(has(result.out, "has no name in QZMOOT.MCV")) << "a pack names no room";
        }
    }
    // Options of the two kinds of source do not mix: --amount along with --url is refused with an
    // error and not quietly ignored.
    FetchBoard board;
    const CommandResult mixed = runBbshost({"questions", "fetch", board.dir(), "9", "--url",
                                            server.address() + "/x", "--amount", "5"});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_TRUE(has(mixed.err, "--amount is for the Open Trivia Database, not --url"));
}

// A dry run fetches and reports, and changes nothing: no question, no name, no credit.
TEST(Fetch, DryRun) {
    FetchBoard board;
    // Read before the run, so the comparison below covers the whole file and not just the entries
    // of room 5.
    const std::string mcv = board.messageFile();
    LocalHttpsServer server(certificate(), apiScenario({page(1, 30)}));
    const CommandResult result =
        fetch(board, server, 5, {"--category", "31", "--amount", "30", "--dry-run"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(board.questions(5).empty());
    EXPECT_EQ(board.messageFile(), mcv);
    EXPECT_TRUE(board.sources().is_null());
    EXPECT_TRUE(has(result.out, "dry run: 30 questions would be stored")) << result.out;
    // "Entertainment: " is cut from the category's name for the description, and the short name
    // ends before " & " as well. The dry run reports the names without writing them.
    EXPECT_TRUE(has(result.out, "would be named \"Japanese Anime\" (\"Japanese Anime & Manga\")"))
        << result.out;
}

// The amount is bounded by what the category holds of the difficulty; a category is found by
// its number, its name or a part of it that only it holds.
TEST(Fetch, Categories) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* said;
    };
    // Category 17 holds 100 hard questions, so a request for 300 becomes one for 100, in two
    // pages. Without --amount 50 are fetched. Upper and lower case do not matter, so "science"
    // fits both 17 and 18 and is refused, not decided by taking the first.
    const Case cases[] = {
        {{"--category", "17", "--difficulty", "hard", "--amount", "300"},
         0,
         "category 17 (Science & Nature), hard holds 100 questions: asking for them all"},
        {{"--category", "Nature"}, 0, "50 questions of category 17 (Science & Nature)"},
        {{"--category", "science"}, 2, "several categories have that in their name: 17"},
        {{"--category", "42"}, 2, "--category 42: no such category"},
        {{"--difficulty", "tricky"}, 2, "--difficulty is easy, medium or hard, not tricky"},
        {{"--amount", "0"}, 2, "--amount takes a number of questions from 1 to 32767"},
    };
    for (const Case& c : cases) {
        // Every case has at least an option and its value, so the second word is there to be read.
        SCOPED_TRACE(c.words.front() + " " + c.words[1]);
        FetchBoard board;
        LocalHttpsServer server(certificate(), apiScenario({page(1, 50), page(51, 50)}));
        const CommandResult result = fetch(board, server, 5, c.words);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_TRUE(has(result.out + result.err, c.said)) << result.out << result.err;
    }
}

// The categories with their counts, and one category's counts by difficulty.
TEST(Fetch, ListCategories) {
    // Only the listing routes are given, as this needs neither a token nor pages. The global
    // counts leave out category 18 on purpose: it must still be listed, with "?" for its number.
    LocalHttpsServer server(
        certificate(),
        {{"pauseMs", PAUSE_MS},
         {"routes",
          {{"/api_category.php", Answers{CATEGORIES}},
           {"/api_count.php", Answers{count(17, 500, 200, 200, 100)}},
           {"/api_count_global.php",
            Answers{json({{"categories",
                           {{"9", {{"total_num_of_verified_questions", 300}}},
                            {"17", {{"total_num_of_verified_questions", 500}}}}}})}}}}});
    // No board directory follows "fetch", as a listing stores nothing.
    const std::vector<std::string> words = {
        "questions",      "fetch",     "--list-categories",        "--api",
        server.address(), "--ca-file", certificate().certificate()};
    const CommandResult all = runBbshost(words);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(has(all.out, "   9       300  General Knowledge\n")) << all.out;
    EXPECT_TRUE(has(all.out, "  17       500  Science & Nature\n")) << all.out;
    EXPECT_TRUE(has(all.out, "  18         ?  Science: Computers\n")) << all.out;
    expectPaced(server);  // within one run: a new run knows nothing of the one before
    // The same command narrowed to one category, which switches the output from the list to the
    // counts by difficulty.
    std::vector<std::string> one = words;
    one.insert(one.end(), {"--category", "Science & Nature"});
    const CommandResult counts = runBbshost(one);
    EXPECT_EQ(counts.status, 0) << counts.err;
    // Compared as a whole, so an extra line in the output would fail the test as well.
    EXPECT_EQ(counts.out, "17 Science & Nature: 500 questions (200 easy, 200 medium, 100 hard)\n");
}

// Export keeps the credit of the fetched questions where the format has a place for it, and
// what it writes imports again; formats without a place say so.
TEST(Fetch, ExportKeepsCredit) {
    // The two questions of the sysop's own are imported first and take numbers 1 and 2, so the 20
    // fetched ones become 3 to 22, the range the credits below must name.
    FetchBoard board;
    ASSERT_EQ(runBbshost({"questions", "import", board.dir(), "5",
                          board.write("own.star", "Own question one?*Yes\nOwn question two?*No\n")})
                  .status,
              0);
    LocalHttpsServer server(certificate(), apiScenario({page(1, 20)}));
    ASSERT_EQ(fetch(board, server, 5, {"--amount", "20"}).status, 0);
    // Ends before the date, which changes with the day of the run.
    const std::string credit =
        "Questions from the Open Trivia Database (opentdb.com), CC BY-SA 4.0 "
        "(https://creativecommons.org/licenses/by-sa/4.0/), fetched ";
    struct Case {
        const char* format;
        std::string holds;  // "" for a format without a place
    };
    const Case cases[] = {
        {"yaml", "# questions 3 to 22: " + credit},
        {"star", "# questions 3 to 22: " + credit},
        {"json", "\"credit\": \"" + credit},
        {"pairs", ""},
    };
    // Each format is imported into a room of its own, 0 to 3, none of which has been filled
    // before. Room 5 stays the source throughout, so a fault in one format cannot carry over to
    // the next.
    int target = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const CommandResult out = runBbshost({"questions", "export", board.dir(), "5", "--format",
                                              c.format, "--output", board.path("out").string()});
        EXPECT_EQ(out.status, 0) << out.err;
        // The file "out" is written anew for every format, so it has to be read and imported
        // before the next round.
        const std::string text = readFile(board.path("out"));
        if (c.holds.empty()) {
            EXPECT_EQ(text.find("Open Trivia"), std::string::npos);
            EXPECT_TRUE(has(out.err, "pairs has no place for the credit of 20 questions"))
                << out.err;
        } else {
            EXPECT_TRUE(has(text, c.holds)) << text;
            EXPECT_EQ(text.find("question 1 "), std::string::npos) << "the sysop's own, uncredited";
        }
        const CommandResult in = runBbshost({"questions", "import", board.dir(),
                                             std::to_string(target), board.path("out").string()});
        EXPECT_EQ(in.status, 0) << in.out << in.err;
        // The whole round trip: the imported room must hold the same records as room 5, whether or
        // not the format carried a credit.
        EXPECT_EQ(board.records(target), board.records(5));
        ++target;
    }
}

// On a terminal the count of questions fetched is drawn on one line.
TEST(Fetch, ProgressOnTerminal) {
    FetchBoard board;
    LocalHttpsServer server(certificate(), apiScenario({page(1, 50), page(51, 20)}));
    // Not run through fetch(), as the progress line depends on the output being a terminal. The 70
    // questions take two pages, 50 and 20.
    const CommandResult result = accountstest::runOnTerminal(
        {"questions", "fetch", board.dir(), "5", "--api", server.address(), "--ca-file",
         certificate().certificate(), "--amount", "70"},
        {});
    EXPECT_EQ(result.status, 0) << result.out;
    // The "\r" takes the cursor back to the start of the line, so each count overwrites the one
    // before. The last one drawn must reach the full amount.
    EXPECT_TRUE(has(result.out, "\r  fetched question 70 of 70")) << result.out;
    EXPECT_EQ(board.questions(5).size(), 70u);
}

}  // namespace
