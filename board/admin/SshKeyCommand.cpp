// `bbshost user sshkey add|remove|list DIR USER-ID ...`: the SSH public keys that log a caller
// in without a password, kept in the board's account database. Keys are read with libssh.
#include "board/accounts/AccountStore.h"
#include "board/admin/CommandMessage.h"
#include "board/admin/Commands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace server {
namespace {

// Adds, removes and lists the SSH public keys of one account and ends with an exit code: 0 for
// done, 1 for a failure, 2 for wrong arguments. runSshKeyCommand looks the verb up in VERBS,
// checks the words against that row's limits, opens the account database of DIR and calls the
// row's function with whatever follows USER-ID. For add, the text goes through readKeyInput and
// parseKeyLines before the first key is stored.
constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int BAD_ARGUMENTS = 2;
constexpr size_t MAX_KEY_INPUT = 1024 * 1024;

struct KeyVerb {
    const char* name;
    size_t minWords;  // words after the verb, DIR and USER-ID included
    size_t maxWords;
    // `rest` holds only the words after USER-ID; DIR has already been used to open `store`.
    int (*run)(AccountStore& store, const std::string& userId,
               const std::vector<std::string>& rest);
};

int fail(const std::string& why) {
    tellError("bbshost user sshkey", why);
    return FAILED;
}

// The text of KEYFILE, or of standard input for "-" or no file; false with `why`.
bool readKeyInput(const std::vector<std::string>& rest, std::string& text, std::string& why) {
    const bool fromInput = rest.empty() || rest[0] == "-";
    // Declared outside the branch because `in` below may refer to it until the text is read.
    std::ifstream file;
    if (!fromInput) {
        file.open(rest[0], std::ios::binary);
        if (!file) {
            why = rest[0] + ": Cannot be read";
            return false;
        }
    }
    std::istream& in = fromInput ? std::cin : file;
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
    // Checked once the whole input is in memory; exactly 1048576 bytes still pass.
    if (text.size() > MAX_KEY_INPUT) {
        why = "That is far too much text for public keys";
        return false;
    }
    return true;
}

// Every key line of `text` (blank lines and # comments skipped); false with the line's number
// and `why` at the first line that is not an accepted public key.
bool parseKeyLines(const std::string& text, std::vector<SshPublicKey>& keys, std::string& why) {
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // "\r" counts as blank, so an empty line of a file with CRLF line ends is skipped as well.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        SshPublicKey key;
        if (!parseAuthorizedKey(line, key, why)) {
            why = "Line " + std::to_string(number) + ": " + why;
            return false;
        }
        keys.push_back(std::move(key));
    }
    // Input of nothing but blank lines and comments is a failure too, not an add of zero keys.
    if (keys.empty()) why = "No public key given (a line such as \"ssh-ed25519 AAAA... you@home\")";
    return !keys.empty();
}

int addKeys(AccountStore& store, const std::string& userId, const std::vector<std::string>& rest) {
    std::optional<Account> account = store.find(userId);
    if (!account) return fail("No account with the user-ID " + userId);
    std::string text;
    std::string why;
    std::vector<SshPublicKey> keys;
    // The whole input is parsed before the loop stores anything, so a bad third line means the
    // first two keys are not added either.
    if (!readKeyInput(rest, text, why) || !parseKeyLines(text, keys, why)) return fail(why);
    for (const SshPublicKey& key : keys) {
        // Each key is stored by its own call. If one is refused, the command stops there, and the
        // keys already reported as added stay.
        if (!store.addSshKey(account->userId, key, why)) return fail(why);
        std::printf("Key %s (%s) added to %s\n", keyFingerprint(key).c_str(), keyKind(key).c_str(),
                    account->userId.c_str());
    }
    return DONE;
}

int removeKey(AccountStore& store, const std::string& userId,
              const std::vector<std::string>& rest) {
    std::optional<Account> account = store.find(userId);
    if (!account) return fail("No account with the user-ID " + userId);
    // VERBS demands three words for remove, so rest[0] exists.
    const std::string& fingerprint = rest[0];
    for (const AuthorizedKey& held : store.sshKeys(account->userId)) {
        // The fingerprint is computed anew for each held key and must match the argument exactly,
        // letter case included; the store itself is then given the key's blob.
        if (keyFingerprint(held.key) != fingerprint) continue;
        std::string why;
        if (!store.removeSshKey(account->userId, held.key.blob, why)) return fail(why);
        std::printf("Key %s removed from %s\n", fingerprint.c_str(), account->userId.c_str());
        return DONE;
    }
    return fail(account->userId + " has no key " + fingerprint +
                " (bbshost user sshkey list shows the fingerprints)");
}

int listKeys(AccountStore& store, const std::string& userId, const std::vector<std::string>&) {
    std::optional<Account> account = store.find(userId);
    if (!account) return fail("No account with the user-ID " + userId);
    const std::vector<AuthorizedKey> keys = store.sshKeys(account->userId);
    for (const AuthorizedKey& held : keys) {
        std::printf("%-50s  %-16s  %s  %s\n", keyFingerprint(held.key).c_str(),
                    keyKind(held.key).c_str(), shownTime(held.added).c_str(),
                    held.key.comment.c_str());
    }
    std::printf("%zu SSH key%s for %s\n", keys.size(), keys.size() == 1 ? "" : "s",
                account->userId.c_str());
    return DONE;
}

// The limits count DIR and USER-ID: add takes 2 or 3 words because KEYFILE may be left out, remove
// needs exactly 3. No minimum may drop below 2, since runSshKeyCommand reads words[1] and skips
// two words.
const KeyVerb VERBS[] = {
    {"add", 2, 3, addKeys},
    {"remove", 3, 3, removeKey},
    {"list", 2, 2, listKeys},
};

int usageError(const std::string& why) {
    tellError("bbshost user sshkey", why);
    std::fprintf(stderr, "usage:\n%s", sshKeyUsage());
    return BAD_ARGUMENTS;
}

const char* const SSH_KEY_DETAILS =
    "  A caller whose SSH client offers one of these keys logs in without a password.\n"
    "  add reads public key lines (\"ssh-ed25519 AAAA... comment\", as in a .pub file)\n"
    "  from KEYFILE, or from standard input when KEYFILE is - or missing. Accepted are\n"
    "  Ed25519, ECDSA and RSA keys of 2048 bits or more. remove takes the SHA256\n"
    "  fingerprint that list shows.\n";

}  // namespace

const char* sshKeyUsage() {
    return "  bbshost user sshkey add DIR USER-ID [KEYFILE|-]\n"
           "                                           add SSH public keys to an account\n"
           "  bbshost user sshkey remove DIR USER-ID FINGERPRINT\n"
           "                                           remove one\n"
           "  bbshost user sshkey list DIR USER-ID     list an account's SSH keys\n";
}

// Expects argv[0] to be the word before the verb, as runUserCommand passes it, so argc must be at
// least 1.
int runSshKeyCommand(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::printf("usage:\n%s%s", sshKeyUsage(), SSH_KEY_DETAILS);
        return DONE;
    }
    if (words.empty()) return usageError("add, remove or list?");
    const KeyVerb* verb = nullptr;
    for (const KeyVerb& candidate : VERBS) {
        if (words[0] == candidate.name) verb = &candidate;
    }
    if (verb == nullptr) return usageError("unknown sshkey command " + words[0]);
    // With the verb gone, words[0] is DIR and words[1] is USER-ID, which is how the limits in
    // VERBS count.
    words.erase(words.begin());
    for (const std::string& word : words) {
        // Only a double dash is refused here, because a single "-" is a valid KEYFILE that means
        // standard input.
        if (word.starts_with("--"))
            return usageError("sshkey " + std::string(verb->name) + " takes no " + word);
    }
    if (words.size() < verb->minWords || words.size() > verb->maxWords)
        return usageError(std::string("wrong number of words for sshkey ") + verb->name);
    AccountStore store;
    std::string why;
    if (!openBoardAccounts(words[0], store, why)) return fail(why);
    const std::vector<std::string> rest(words.begin() + 2, words.end());
    return verb->run(store, words[1], rest);
}

}  // namespace server
