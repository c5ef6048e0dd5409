// Password hashing with libsodium's crypto_pwhash_str (Argon2id, interactive limits). Pure
// routines without shared state except the one dummy hash, so they may run on worker threads.
#include "platform/server/AccountStore.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace server {
namespace {

void ensureSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            std::fputs("bbshost: libsodium cannot be initialised\n", stderr);
            std::abort();
        }
    });
}

}  // namespace

std::string hashPassword(std::string_view password) {
    ensureSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::string();
    }
    return std::string(hash);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    ensureSodium();
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& dummyHash() {
    static const std::string hash = [] {
        ensureSodium();
        unsigned char secret[32];
        randombytes_buf(secret, sizeof secret);
        std::string made = hashPassword(std::string_view(reinterpret_cast<char*>(secret), sizeof secret));
        sodium_memzero(secret, sizeof secret);
        return made;
    }();
    return hash;
}

}  // namespace server
