// The kept-work-area check of Argon2id hashes: it gives the same answers as libsodium for the
// board's own hashes and leaves every other form (or an outsized cost) to libsodium.
#include "board/accounts/AccountStore.h"
#include "board/accounts/Argon2Check.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::Argon2Check;

// Makes a hash with an algorithm and costs of the caller's choice, which hashPassword does not
// offer. Returns an empty text on failure, for instance when the memory cannot be had.
std::string hashWith(int algorithm, unsigned long long passes, size_t memory,
                     const char* password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password, std::strlen(password), passes, memory, algorithm) !=
        0)
        return "";
    return hash;
}

// The hash with the text after its last '$' (the digest) replaced.
std::string withDigest(const std::string& hash, const std::string& digest) {
    return hash.substr(0, hash.rfind('$') + 1) + digest;
}

// `from` must occur in the text: otherwise find gives npos and replace throws, so a case cannot
// quietly run on an unchanged hash.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

TEST(Argon2, SameAsLibsodium) {
    // sodium_init returns 0 the first time, 1 when it was done already and -1 on failure, so 1 is
    // fine here.
    ASSERT_GE(sodium_init(), 0);
    const std::string board = server::hashPassword("the right one");
    // 32u << 20 is 33554432 bytes, or 32 MiB, half of the m=65536 KiB in the board's own hashes.
    const std::string cheaper =
        hashWith(crypto_pwhash_ALG_ARGON2ID13, 3, 32u << 20, "the right one");
    const std::string argon2i =
        hashWith(crypto_pwhash_ALG_ARGON2I13, 4, 32u << 20, "the right one");
    ASSERT_FALSE(cheaper.empty());
    ASSERT_FALSE(argon2i.empty());
    std::string flipped = board;
    // Changes the last character but one, because the final character of unpadded base64 can carry
    // spare bits and changing it might give malformed text. The choice between A and B makes sure
    // the digest really differs.
    flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string hash;
        const char* password;
        Argon2Check check;
    };
    // OtherForm depends on the hash and not on the password, so Argon2i gives it for the right and
    // the wrong one alike. Memory is counted in KiB: 262148 is 4 KiB more than 256 MiB.
    const Case cases[] = {
        {"the board's hash, right password", board, "the right one", Argon2Check::Match},
        {"the board's hash, wrong password", board, "the right onE", Argon2Check::NoMatch},
        {"the board's hash, empty password", board, "", Argon2Check::NoMatch},
        {"other Argon2id costs, right", cheaper, "the right one", Argon2Check::Match},
        {"other Argon2id costs, wrong", cheaper, "the wrong one", Argon2Check::NoMatch},
        {"a digest changed", flipped, "the right one", Argon2Check::NoMatch},
        {"Argon2i, right", argon2i, "the right one", Argon2Check::OtherForm},
        {"Argon2i, wrong", argon2i, "the wrong one", Argon2Check::OtherForm},
        {"a digest too short", withDigest(board, "AAA"), "the right one", Argon2Check::OtherForm},
        {"two lanes", replaced(board, "p=1$", "p=2$"), "the right one", Argon2Check::OtherForm},
        {"outsized memory", replaced(board, "m=65536", "m=262148"), "the right one",
         Argon2Check::OtherForm},
        {"a cost not a number", replaced(board, "t=2", "t=x"), "the right one",
         Argon2Check::OtherForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server::checkArgon2id(c.hash, c.password), c.check) << c.hash;
        // libsodium is the reference. For the OtherForm cases this shows that verifyPassword still
        // reaches a real answer: the right password for the Argon2i hash is accepted.
        const bool sodiumSays =
            crypto_pwhash_str_verify(c.hash.c_str(), c.password, std::strlen(c.password)) == 0;
        EXPECT_EQ(server::verifyPassword(c.hash, c.password), sodiumSays);
    }
}

// Threads that check at once each keep their own work area: every answer stays right.
TEST(Argon2, ThreadsAtOnce) {
    const std::string hash = server::hashPassword("shared secret");
    // Integers, not bool: vector<bool> packs its elements into shared words, so threads writing
    // neighbouring answers would race. A -1 left over marks a thread that gave no answer.
    std::vector<int> answers(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i) {
        // `i` is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because the threads are joined before those variables go away.
        threads.emplace_back([&, i] {
            const bool right = i % 2 == 0;
            // Even threads use the right password and odd ones a wrong guess, so work areas mixed
            // up between threads would show as wrong answers.
            const bool match = server::checkArgon2id(hash, right ? "shared secret" : "guess") ==
                               Argon2Check::Match;
            answers[i] = match == right ? 1 : 0;
            server::releaseArgon2WorkArea();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answers, std::vector<int>(answers.size(), 1));
}

}  // namespace
