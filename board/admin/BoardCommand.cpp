// `bbshost board add|remove|list DIR ...`: the boards linked to this one as a hub, whose door
// links and rlogin calls bring their callers here (docs/door.md, "Running a hub"). Kept in the
// account database; safe while the board runs, which reads the registry at each call.
#include "board/DataDirectoryLock.h"
#include "board/accounts/AccountStore.h"
#include "board/accounts/LinkedBoards.h"
#include "board/accounts/SecretWipe.h"
#include "board/admin/CommandArgs.h"
#include "board/admin/CommandMessage.h"
#include "board/admin/Commands.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace server {
namespace {

constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int BAD_ARGUMENTS = 2;
constexpr size_t MAX_KEY_FILE = 64 * 1024;
constexpr size_t GENERATED_SECRET_BYTES = 18;  // 24 characters of base64, 144 bits

int fail(const std::string& why) {
    tellError("bbshost board", why);
    return FAILED;
}

int usageError(const std::string& why) {
    tellError("bbshost board", why);
    std::fprintf(stderr, "usage:\n%s", boardUsage());
    return BAD_ARGUMENTS;
}

// The one public key line of a .pub file.
bool readPublicKey(const std::string& path, SshPublicKey& key, std::string& why) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = path + ": cannot be read";
        return false;
    }
    std::ostringstream read;
    read << file.rdbuf();
    if (read.str().size() > MAX_KEY_FILE) {
        why = path + ": far too long for a public key file";
        return false;
    }
    std::istringstream lines(read.str());
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!parseAuthorizedKey(line, key, why)) {
            why = path + ": " + why;
            return false;
        }
        return true;
    }
    why = path + ": holds no public key (a line such as \"ssh-ed25519 AAAA... board\")";
    return false;
}

bool readNumber(const CommandArgs& args, const char* option, int min, int max, int& value,
                std::string& why) {
    const auto given = args.options.find(option);
    if (given == args.options.end()) return true;
    try {
        size_t used = 0;
        const long number = std::stol(given->second, &used);
        if (used == given->second.size() && number >= min && number <= max) {
            value = static_cast<int>(number);
            return true;
        }
    } catch (const std::exception&) {}
    why = std::string(option) + " must be a number from " + std::to_string(min) + " to " +
          std::to_string(max);
    return false;
}

std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

// The rlogin secret: one line of standard input for "-", else a new random one, shown once.
bool rloginSecret(const CommandArgs& args, std::string& secret, bool& generated, std::string& why) {
    const auto given = args.options.find("--rlogin-secret");
    generated = given == args.options.end();
    if (generated) {
        unsigned char bytes[GENERATED_SECRET_BYTES];
        randombytes_buf(bytes, sizeof bytes);
        char text[sodium_base64_ENCODED_LEN(GENERATED_SECRET_BYTES,
                                            sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
        sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING);
        secret = text;
        return true;
    }
    if (given->second != "-") {
        why =
            "--rlogin-secret takes - (one line of standard input); a secret on the command "
            "line would show in the process list";
        return false;
    }
    if (!std::getline(std::cin, secret)) {
        why = "no rlogin secret on standard input";
        return false;
    }
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    for (unsigned char c : secret) {
        if (c <= 32 || c > 126) {
            why = "an rlogin secret holds printable characters and no blanks";
            return false;
        }
    }
    if (secret.empty() || secret.size() > RLOGIN_SECRET_MAX) {
        why = "an rlogin secret has 1 to " + std::to_string(RLOGIN_SECRET_MAX) + " characters";
        return false;
    }
    return true;
}

int addBoard(const std::string& directory, const std::string& name, const CommandArgs& args) {
    LinkedBoard board;
    board.name = name;
    board.added = static_cast<int64_t>(std::time(nullptr));
    std::string why;
    if (!validBoardName(name, why)) return fail(why);
    if (const auto key = args.options.find("--key"); key != args.options.end()) {
        SshPublicKey read;
        if (!readPublicKey(key->second, read, why)) return fail(why);
        board.key = read;
    }
    if (!readNumber(args, "--nodes", 1, BOARD_NODES_MAX, board.nodes, why) ||
        !readNumber(args, "--sysop-level", 0, BOARD_LEVEL_MAX, board.sysopLevel, why)) {
        return usageError(why);
    }
    std::string secret;
    bool generated = false;
    if (const auto addresses = args.options.find("--rlogin-address");
        addresses != args.options.end()) {
        board.rloginAddresses = commaList(addresses->second);
        if (!rloginSecret(args, secret, generated, why)) return fail(why);
        board.rloginSecretHash = hashPassword(secret);
        if (board.rloginSecretHash.empty()) return fail("cannot hash the rlogin secret");
    } else if (args.options.count("--rlogin-secret") != 0) {
        return usageError("--rlogin-secret goes with --rlogin-address");
    }
    if (!board.key && board.rloginAddresses.empty())
        return usageError("give the board's public key (--key FILE.pub) or --rlogin-address");
    AccountStore store;
    LinkedBoards boards(store);
    if (!openBoardAccounts(directory, store, why) || !boards.add(board, why)) return fail(why);
    std::printf("Board %s registered: %d node%s", board.name.c_str(), board.nodes,
                board.nodes == 1 ? "" : "s");
    if (board.key) std::printf(", key %s", keyFingerprint(*board.key).c_str());
    std::printf("\n");
    if (generated) {
        std::printf(
            "Its rlogin secret (the client user name it dials in with; shown only now):\n"
            "  %s\n",
            secret.c_str());
    }
    wipe(secret);
    return DONE;
}

int removeBoard(const std::string& directory, const std::string& name, const CommandArgs&) {
    AccountStore store;
    LinkedBoards boards(store);
    std::string why;
    if (!openBoardAccounts(directory, store, why) || !boards.remove(name, why)) return fail(why);
    std::printf("Board %s removed; its callers on now stay until they leave\n", name.c_str());
    return DONE;
}

int listBoards(const std::string& directory, const std::string&, const CommandArgs&) {
    AccountStore store;
    LinkedBoards boards(store);
    std::string why;
    if (!openBoardAccounts(directory, store, why)) return fail(why);
    const bool running = dataDirectoryInUse(directory);
    const std::vector<LinkedBoard> list = boards.list();
    std::printf("%-12s  %-9s  %-5s  %-16s  %-50s  %s\n", "board", "nodes", "level", "last call",
                "key", "rlogin from");
    for (const LinkedBoard& board : list) {
        const std::string nodes =
            std::to_string(running ? board.inUse : 0) + "/" + std::to_string(board.nodes);
        std::string addresses;
        for (const std::string& address : board.rloginAddresses)
            addresses += (addresses.empty() ? "" : ",") + address;
        std::printf("%-12s  %-9s  %-5d  %-16s  %-50s  %s\n", board.name.c_str(), nodes.c_str(),
                    board.sysopLevel, shownTime(board.lastCall).c_str(),
                    board.key ? keyFingerprint(*board.key).c_str() : "-",
                    addresses.empty() ? "-" : addresses.c_str());
    }
    std::printf("%zu linked board%s%s\n", list.size(), list.size() == 1 ? "" : "s",
                running ? "" : " (the board is not running: no nodes in use)");
    return DONE;
}

struct BoardVerb {
    const char* name;
    bool named;  // takes NAME after DIR
    std::set<std::string> options;
    int (*run)(const std::string& directory, const std::string& name, const CommandArgs& args);
};

const BoardVerb VERBS[] = {
    {"add",
     true,
     {"--key", "--nodes", "--sysop-level", "--rlogin-address", "--rlogin-secret"},
     addBoard},
    {"remove", true, {}, removeBoard},
    {"list", false, {}, listBoards},
};

const char* const BOARD_DETAILS =
    "  NAME is the board part of its callers' user-IDs (ALIAS@NAME): 1 to 12 letters,\n"
    "  digits, '.', '_' and '-'. --key names the public key (.pub) its door links log in\n"
    "  with over SSH (`bbshost door-key` makes one); --nodes its callers on at once (1);\n"
    "  --sysop-level the level at which its callers get the sysop keys (0: never).\n"
    "  --rlogin-address lets it dial in by rlogin from these addresses (comma-separated),\n"
    "  with a new secret that is shown once, or with one line of standard input\n"
    "  (--rlogin-secret -).\n";

}  // namespace

const char* boardUsage() {
    return "  bbshost board add DIR NAME [--key FILE.pub] [--nodes N] [--sysop-level L]\n"
           "                  [--rlogin-address ADDR[,ADDR...] [--rlogin-secret -]]\n"
           "                                           link a board to this hub\n"
           "  bbshost board remove DIR NAME            unlink one\n"
           "  bbshost board list DIR                   the linked boards, nodes in use, last "
           "call\n";
}

int runBoardCommand(int argc, char** argv) {
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf("usage:\n%s%s", boardUsage(), BOARD_DETAILS);
        return DONE;
    }
    if (argc < 2) return usageError("add, remove or list?");
    const BoardVerb* verb = nullptr;
    for (const BoardVerb& candidate : VERBS) {
        if (argv[1] == std::string(candidate.name)) verb = &candidate;
    }
    if (verb == nullptr) return usageError("unknown board command " + std::string(argv[1]));
    CommandArgs args;
    std::string why;
    if (!parseCommandArgs(argc, argv, 2, verb->options, args, why)) return usageError(why);
    const size_t words = verb->named ? 2 : 1;
    if (args.help || args.positional.size() != words)
        return usageError(std::string("wrong number of words for board ") + verb->name);
    if (sodium_init() < 0) return fail("the libsodium library cannot start");
    return verb->run(args.positional[0], verb->named ? args.positional[1] : "", args);
}

}  // namespace server
