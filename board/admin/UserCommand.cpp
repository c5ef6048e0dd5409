// `bbshost user add|passwd|keys|list DIR ...`: account management from the command line,
// on the account database named by DIR's bbshost.toml (`user sshkey` is SshKeyCommand.cpp).
// Safe while the board runs: each change is one committed write, seen by the board at the
// caller's next logon.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "board/BoardConfig.h"
#include "board/DataDirectory.h"
#include "board/accounts/AccountStore.h"
#include "board/accounts/SecretWipe.h"
#include "board/admin/CommandArgs.h"
#include "board/admin/CommandMessage.h"
#include "board/admin/Commands.h"
#include "board/admin/PasswordInput.h"

namespace fs = std::filesystem;

namespace server {

// Manages a board's accounts from the command line: adding them, changing passwords and keys, and
// listing them. runUserCommand picks a row of VERBS, checks the parsed options and word count
// against it, opens the database through openBoardAccounts and only then calls the row's function,
// which can therefore index args.positional unchecked. Each of these functions reports its own
// outcome and returns the exit code. openBoardAccounts and shownTime stand outside the unnamed
// namespace because the sshkey commands use them too.
bool openBoardAccounts(const std::string& dir, AccountStore& store, std::string& cause) {
    if (!isBoardDirectory(dir, cause)) return false;
    BoardConfig config;
    if (!loadBoardConfig((fs::path(dir) / CONFIG_FILE).string(), config, cause)) return false;
    fs::path accounts = fs::path(config.accountsFile);
    // A relative accounts file is taken from DIR, not from the current directory: "accounts.db"
    // with DIR "/srv/bbs" opens "/srv/bbs/accounts.db". An absolute path is used unchanged.
    if (accounts.is_relative()) accounts = fs::path(dir) / accounts;
    return store.open(accounts.string(), cause);
}

// Gives the time in the machine's local zone, such as "2024-05-01 09:30"; these 16 characters are
// the width of the time columns in listUsers. Zero stands for a time that never came, such as the
// last logon of an unused account.
std::string shownTime(int64_t when) {
    if (when == 0) return "never";
    std::time_t seconds = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

namespace {

constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int BAD_ARGUMENTS = 2;

constexpr const char* KEYS_OPTION = "--keys";
constexpr const char* PASSWORD_OPTION = "--password";

struct UserVerb {
    const char* name;
    const char* usage;
    size_t minWords;  // positional words after the verb, DIR included
    size_t maxWords;
    std::array<const char*, 2> options;  // the options the verb takes; null for none
    int (*run)(AccountStore& store, const CommandArgs& args);

    bool takes(const std::string& option) const {
        // Empty slots are null, and comparing a std::string with a null pointer is undefined, so
        // `taken` is tested first.
        return std::any_of(options.begin(), options.end(),
                           [&](const char* taken) { return taken && option == taken; });
    }
};

int fail(const std::string& why) {
    tellError("bbshost user", why);
    return FAILED;
}

// The new password: --password, else asked on the terminal, else one line from standard input.
bool newPassword(const CommandArgs& args, const std::string& userId, std::string& password,
                 std::string& why) {
    // A password given as an option wins even on a terminal, and it must pass validPassword before
    // it is used.
    if (auto given = args.options.find(PASSWORD_OPTION); given != args.options.end()) {
        password = given->second;
        return validPassword(password, why);
    }
    return inputIsTerminal() ? askNewPassword(userId, password, why)
                             : readPasswordLine(password, why);
}

int addUser(AccountStore& store, const CommandArgs& args) {
    const std::string& userId = args.positional[1];
    std::string why;
    std::vector<std::string> keys;
    // Keys, user-ID and the taken check come before newPassword, so nobody types a password twice
    // for an account that cannot be added.
    if (auto given = args.options.find(KEYS_OPTION);
        given != args.options.end() && !parseKeyList(given->second, keys, why))
        return fail(why);
    if (!validUserId(userId, why)) return fail(userId + ": " + why);
    if (store.find(userId)) return fail(userId + ": That user-ID is taken");
    std::string password;
    if (!newPassword(args, userId, password, why)) return fail(why);
    std::string hash = hashPassword(password);
    // The plain text has no further use once the hash exists, so it is wiped before either outcome
    // below.
    wipe(password);
    // An empty hash means that hashing failed. The test stops there, so create never receives one,
    // and since `why` was not set in that case the message is chosen by the same test.
    if (hash.empty() || !store.create(userId, hash, keys, why))
        return fail(hash.empty() ? "The password could not be hashed" : why);
    std::printf("Account %s added%s%s\n", userId.c_str(), keys.empty() ? "" : " with keys ",
                joinKeyList(keys).c_str());
    return DONE;
}

int changePassword(AccountStore& store, const CommandArgs& args) {
    std::optional<Account> account = store.find(args.positional[1]);
    if (!account) return fail("No account with the user-ID " + args.positional[1]);
    std::string password;
    std::string why;
    // From here on the user-ID comes from the stored account, not from the command line.
    if (!newPassword(args, account->userId, password, why)) return fail(why);
    std::string hash = hashPassword(password);
    wipe(password);
    if (hash.empty() || !store.setPassword(account->userId, hash, why))
        return fail(hash.empty() ? "The password could not be hashed" : why);
    std::printf("Password of %s changed\n", account->userId.c_str());
    return DONE;
}

// "K1,K2" sets the keys; words of the form +K and -K add and remove keys instead.
bool changedKeys(const std::vector<std::string>& words, std::vector<std::string>& keys,
                 std::string& why) {
    // The first word alone decides the form, and setKeys always passes at least one. "A +B" is
    // therefore refused as a list of more than one word, and "+A B" fails in the loop when it
    // reaches B.
    bool edits = !words[0].empty() && (words[0].front() == '+' || words[0].front() == '-');
    if (!edits) {
        if (words.size() > 1) {
            why = "Give the keys as one comma-separated word, or as +KEY and -KEY words";
            return false;
        }
        return parseKeyList(words[0], keys, why);
    }
    for (const std::string& word : words) {
        std::vector<std::string> named;
        if (word.empty() || (word.front() != '+' && word.front() != '-')) {
            why = "\"" + word + "\": Mix no key list with +KEY and -KEY words";
            return false;
        }
        if (!parseKeyList(word.substr(1), named, why)) return false;
        for (const std::string& key : named) {
            // Erasing first keeps a key from appearing twice: with A,B held, +A gives B,A.
            // Removing a key that is not held changes nothing. Words apply from left to right, so
            // "+C -C" ends without C, and one word may name several keys, as in "+C,D".
            std::erase(keys, key);
            if (word.front() == '+') keys.push_back(key);
        }
    }
    // The merged list goes through parseKeyList once more, so that it meets the same rules as a
    // list typed whole.
    return parseKeyList(joinKeyList(keys), keys, why);
}

int setKeys(AccountStore& store, const CommandArgs& args) {
    std::optional<Account> account = store.find(args.positional[1]);
    if (!account) return fail("No account with the user-ID " + args.positional[1]);
    std::vector<std::string> words(args.positional.begin() + 2, args.positional.end());
    // Starts from the keys the account holds now, which +KEY and -KEY words then edit.
    std::vector<std::string> keys = account->keys;
    std::string why;
    // The store is written only after every word has been accepted, so one bad word leaves the
    // account's keys as they were.
    if (!changedKeys(words, keys, why) || !store.setKeys(account->userId, keys, why))
        return fail(why);
    std::printf("Keys of %s: %s\n", account->userId.c_str(),
                keys.empty() ? "(none)" : joinKeyList(keys).c_str());
    return DONE;
}

int listUsers(AccountStore& store, const CommandArgs&) {
    std::vector<Account> accounts = store.list();
    std::printf("%-29s  %-16s  %-16s  %s\n", "user-ID", "created", "last logon", "keys");
    for (const Account& account : accounts) {
        std::printf("%-29s  %-16s  %-16s  %s\n", account.userId.c_str(),
                    shownTime(account.created).c_str(), shownTime(account.lastLogon).c_str(),
                    joinKeyList(account.keys).c_str());
    }
    std::printf("%zu account%s\n", accounts.size(), accounts.size() == 1 ? "" : "s");
    return DONE;
}

// Word limits count DIR but not options. For keys, 3 to 64 words leave room for 1 to 62 key words
// after DIR and USER-ID. No minimum may be 0, because positional[0] is read as DIR for every verb.
const UserVerb VERBS[] = {
    {"add",
     "bbshost user add DIR USER-ID [--keys K1,K2] [--password PASSWORD]",
     2,
     2,
     {KEYS_OPTION, PASSWORD_OPTION},
     addUser},
    {"passwd",
     "bbshost user passwd DIR USER-ID [--password PASSWORD]",
     2,
     2,
     {PASSWORD_OPTION, nullptr},
     changePassword},
    {"keys",
     "bbshost user keys DIR USER-ID K1,K2 | +KEY... -KEY...",
     3,
     64,
     {nullptr, nullptr},
     setKeys},
    {"list", "bbshost user list DIR", 1, 1, {nullptr, nullptr}, listUsers},
};

// The result points into the static table, so it stays valid for the whole run; null means that no
// verb has this name.
const UserVerb* findVerb(const std::string& name) {
    for (const UserVerb& verb : VERBS) {
        if (name == verb.name) return &verb;
    }
    return nullptr;
}

int usageError(const std::string& why) {
    tellError("bbshost user", why);
    std::fprintf(stderr, "usage:\n%s", userUsage());
    return BAD_ARGUMENTS;
}

}  // namespace

// This text is kept apart from the usage strings in VERBS, so a change to a verb's words has to be
// made in both places.
const char* userUsage() {
    return "  bbshost user add DIR USER-ID [--keys K1,K2] [--password PASSWORD]\n"
           "                                           add an account\n"
           "  bbshost user passwd DIR USER-ID [--password PASSWORD]\n"
           "                                           change a password\n"
           "  bbshost user keys DIR USER-ID K1,K2      set the keys (or +KEY -KEY to add, remove)\n"
           "  bbshost user list DIR                    list user-IDs, times and keys\n"
           "  bbshost user sshkey add|remove|list DIR USER-ID ...\n"
           "                                           a caller's SSH public keys\n";
}

namespace {
// Printed after the full usage for "user --help" and after a single usage line for a verb's own
// help.
const char* const USER_DETAILS =
    "  Manages the accounts of the board in DIR. Without --password the password is\n"
    "  asked twice on the terminal, or read as one line from standard input. User-IDs\n"
    "  are 3 to 29 letters, digits, '.', '_' or '-'; key names at most 14 characters,\n"
    "  kept in upper case. The list never shows passwords or their hashes.\n";
}  // namespace

int runUserCommand(int argc, char** argv) {
    // Comes first so that "user sshkey --help" reaches the sshkey help. Moving argv on by one
    // makes "sshkey" its argv[0] and the verb its argv[1].
    if (argc >= 2 && std::string(argv[1]) == "sshkey") return runSshKeyCommand(argc - 1, argv + 1);
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        // A bare "user" shares this branch but counts as an error with exit code 2, while asking
        // for help returns 0.
        if (argc < 2) return usageError("which user command?");
        std::printf("usage:\n%s%s", userUsage(), USER_DETAILS);
        return DONE;
    }
    const UserVerb* verb = findVerb(argv[1]);
    if (verb == nullptr) return usageError(std::string("unknown user command ") + argv[1]);
    CommandArgs args;
    std::string why;
    // Both options are accepted here whatever the verb; the loop below then refuses those the verb
    // does not take, so passwd with --keys ends in "user passwd takes no --keys".
    if (!parseCommandArgs(argc, argv, 2, {KEYS_OPTION, PASSWORD_OPTION}, args, why))
        return usageError(why);
    // Handled before the word count, so "user add --help" works without DIR and USER-ID.
    if (args.help) {
        std::printf("usage:\n  %s\n%s", verb->usage, USER_DETAILS);
        return DONE;
    }
    for (const auto& [name, value] : args.options) {
        if (!verb->takes(name))
            return usageError(std::string("user ") + verb->name + " takes no " + name);
    }
    if (args.positional.size() < verb->minWords || args.positional.size() > verb->maxWords)
        return usageError(std::string("wrong number of words for: ") + verb->usage);
    // Opened last, so wrong arguments never touch the database.
    AccountStore store;
    if (!openBoardAccounts(args.positional[0], store, why)) return fail(why);
    return verb->run(store, args);
}

}  // namespace server
