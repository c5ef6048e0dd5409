// Password hashing with libsodium's crypto_pwhash_str (Argon2id, interactive limits), checked by
// libargon2 where it can. Pure routines without shared state except the one dummy hash and each
// thread's work area, so they may run on worker threads.
#include "board/accounts/AccountStore.h"
#include "board/accounts/Argon2Check.h"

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
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::string();
    }
    return std::string(hash);
}

// Hashes of the board's own form are checked by libargon2 in a kept work area (Argon2Check.h);
// libsodium checks any other.
bool verifyPassword(const std::string& hash, std::string_view password) {
    ensureSodium();
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    switch (checkArgon2id(hash, password)) {
    case Argon2Check::Match:
        return true;
    case Argon2Check::NoMatch:
        return false;
    case Argon2Check::OtherForm:
        break;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The dummy hash is written out directly (random salt, random digest, our cost parameters)
// instead of being computed, so that making it never stalls whoever asks first; verifying a
// password against it still runs Argon2id in full and then fails. Should libsodium not read it
// as a hash of our parameters, a real hash of a random password takes its place.
const std::string& dummyHash() {
    static const std::string hash = [] {
        ensureSodium();
        unsigned char salt[crypto_pwhash_SALTBYTES];
        unsigned char digest[32];
        randombytes_buf(salt, sizeof salt);
        randombytes_buf(digest, sizeof digest);
        char saltText[64];
        char digestText[64];
        sodium_bin2base64(saltText, sizeof saltText, salt, sizeof salt,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        sodium_bin2base64(digestText, sizeof digestText, digest, sizeof digest,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        std::string made =
            "$argon2id$v=19$m=" + std::to_string(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024) +
            ",t=" + std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) + ",p=1$" + saltText + "$" +
            digestText;
        if (crypto_pwhash_str_needs_rehash(made.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                           crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0) {
            return made;
        }
        randombytes_buf(digest, sizeof digest);
        made = hashPassword(std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
        sodium_memzero(digest, sizeof digest);
        return made;
    }();
    return hash;
}

}  // namespace server
