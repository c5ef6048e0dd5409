// The rules for user-IDs, passwords and key lists, as tables of cases.
#include <gtest/gtest.h>

#include <sodium.h>

#include <cctype>

#include "board/accounts/AccountStore.h"

namespace {

// A refusal is shown to a person as it is: a sentence.
bool readsAsSentence(const std::string& why) {
    return !why.empty() && std::isupper(static_cast<unsigned char>(why.front())) &&
           why.back() == '.';
}

TEST(Rules, UserIds) {
    struct Case {
        std::string id;
        bool valid;
    };
    const Case cases[] = {
        {"Bob", true},
        {"ab", false},                  // too short
        {std::string(29, 'x'), true},   // longest
        {std::string(30, 'x'), false},  // too long
        {"jane.doe_2-b", true},
        {"9lives", true},
        {"_under", false},  // must begin with a letter or digit
        {".dot", false},
        {"two words", false},  // the module splits words at spaces
        {" lead", false},
        {"trail ", false},
        {"semi;colon", false},
        {"quote'd", false},
        {std::string("nul\0x", 5), false},
        {"bell\a", false},
        {"esc\x1b[31m", false},
        {"caf\xc3\xa9", false},  // only ASCII letters
        {"new", false},          // NEW at the prompt means signup
        {"NeW", false},
        {"news", true},
        {"", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(server::validUserId(c.id, why), c.valid) << '"' << c.id << '"';
        EXPECT_EQ(readsAsSentence(why), !c.valid) << "a refusal says why: " << c.id << ": " << why;
    }
}

TEST(Rules, Passwords) {
    struct Case {
        std::string password;
        bool valid;
    };
    const Case cases[] = {
        {"1234567", false},
        {"12345678", true},
        {std::string(128, 'p'), true},
        {std::string(129, 'p'), false},
        {"with space ok", true},
        {"tab\tinside", false},
        {"new\nline", false},
        {"caf\xc3\xa9-caf\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(server::validPassword(c.password, why), c.valid) << c.password;
        EXPECT_EQ(readsAsSentence(why), !c.valid) << c.password << ": " << why;
    }
}

TEST(Rules, KeyLists) {
    struct Case {
        const char* text;
        bool valid;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"", true, {}},
        {"sysop", true, {"SYSOP"}},
        {"vip, Sysop ,VIP", true, {"SYSOP", "VIP"}},  // upper case, sorted, no duplicates
        {",,a,,", true, {"A"}},
        {"ABCDEFGHIJKLMN", true, {"ABCDEFGHIJKLMN"}},  // 14 characters
        {"ABCDEFGHIJKLMNO", false, {}},
        {"two words", false, {}},
        {"ctl\x01", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys = {"UNCHANGED"};
        std::string why;
        EXPECT_EQ(server::parseKeyList(c.text, keys, why), c.valid) << c.text;
        EXPECT_EQ(readsAsSentence(why), !c.valid) << c.text << ": " << why;
        if (c.valid) {
            EXPECT_EQ(keys, c.keys) << c.text;
        }
    }
    EXPECT_EQ(server::joinKeyList({"A", "B"}), "A,B");
}

TEST(Hash, RightAndWrongPasswords) {
    const std::string hash = server::hashPassword("correct horse");
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    EXPECT_TRUE(server::verifyPassword(hash, "correct horse"));
    EXPECT_FALSE(server::verifyPassword(hash, "correct horsE"));
    EXPECT_FALSE(server::verifyPassword(hash, ""));
    EXPECT_NE(server::hashPassword("correct horse"), hash) << "each hash has its own salt";
}

// Malformed hashes match nothing.
TEST(Hash, MalformedHashesFail) {
    for (const std::string& hash : {std::string(), std::string("plain"),
                                    std::string("$argon2id$v=19$garbage"), std::string(500, '$')}) {
        EXPECT_FALSE(server::verifyPassword(hash, "plain")) << hash;
    }
}

// Dummy hash is made once and matches no guess.
TEST(Hash, DummyHashMatchesNothing) {
    const std::string& dummy = server::dummyHash();
    EXPECT_EQ(&dummy, &server::dummyHash());
    // The same algorithm and costs as a real hash, so a refusal costs the same work.
    const std::string real = server::hashPassword("anything");
    EXPECT_EQ(dummy.substr(0, dummy.find('$', 15)), real.substr(0, real.find('$', 15)))
        << dummy << " / " << real;
    EXPECT_EQ(dummy.size(), real.size());
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(dummy.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    for (const char* guess : {"", "password", "12345678"})
        EXPECT_FALSE(server::verifyPassword(dummy, guess));
}

}  // namespace
