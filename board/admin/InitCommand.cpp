// `bbshost init DIR`: makes a ready data directory — the module's message and definition
// files, the eleven keyed files, the sample questions imported with QZLOAD, the sysop account,
// the SSH host key and, last, the commented configuration. Each is durable once made (synced,
// and the folder's entry with it), so a power loss after init takes nothing of the board. A
// failed init removes what it made.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "board/BoardConfig.h"
#include "board/DataDirectory.h"
#include "board/ProgramFolder.h"
#include "board/accounts/AccountStore.h"
#include "board/accounts/SecretWipe.h"
#include "board/accounts/SysopKeys.h"
#include "board/admin/CommandArgs.h"
#include "board/admin/CommandMessage.h"
#include "board/admin/Commands.h"
#include "board/admin/FreshDrawChoice.h"
#include "board/admin/PasswordInput.h"
#include "board/admin/SampleImport.h"
#include "board/ssh/SshHostKey.h"
#include "platform/keyed/DurableFile.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"

namespace fs = std::filesystem;

namespace server {
namespace {

constexpr const char* MODULE_LIBRARY = "QZMOOT.so";
constexpr const char* IMPORTER = "QZLOAD";
constexpr const char* IMPORT_LOG = "QZLOAD.log";
constexpr const char* PASSWORD_VARIABLE = "BBSHOST_SYSOP_PASSWORD";
constexpr size_t GENERATED_PASSWORD_LENGTH = 16;

// What the steps hand on to one another: the early ones fill in the keys and the password, the
// later ones use them, and `made` and `madeDir` tell removeMade what to undo. A step that creates
// a file must add it to `made`, or a failed init leaves it behind.
struct InitContext {
    fs::path dir;                 // the new data directory, absolute
    CompanionFolders companions;  // where bbshost's companions lie
    std::string sysopName = "Sysop";
    std::string password;  // wiped when init ends
    bool passwordGenerated = false;
    std::vector<std::string> sysopKeys;
    bool madeDir = false;        // the directory did not exist before
    std::vector<fs::path> made;  // files made so far, removed again on failure
    // Taken from a default BoardConfig, so that the name is set in one place and init does not
    // carry its own copy of it.
    std::string accountsFile = BoardConfig().accountsFile;
    std::string hostKeyFingerprint;  // of the SSH host key, once made
    bool thenServe = false;          // the board is started right after (make run)
};

using Step = bool (*)(InitContext&, std::string& cause);

// The names that must be free in DIR before init starts. The import log is among them although a
// successful init removes it: an older file of that name would be lost.
std::vector<std::string> targetFiles(const InitContext& context) {
    std::vector<std::string> names = {CONFIG_FILE,      MODULE_FILES[0],      MODULE_FILES[1],
                                      PLAYER_FILE_NAME, context.accountsFile, IMPORT_LOG,
                                      SSH_HOST_KEY_FILE};
    for (int room = 0; room < ROOM_COUNT; ++room) names.push_back(questionFileName(room));
    return names;
}

fs::path sharedFile(const InitContext& context, const std::string& name) {
    return fs::path(context.companions.shared) / name;
}

fs::path moduleLibrary(const InitContext& context) {
    return fs::path(context.companions.modules) / MODULE_LIBRARY;
}

fs::path importer(const InitContext& context) {
    return fs::path(context.companions.programs) / IMPORTER;
}

fs::path sampleSetFile(const InitContext& context, const SampleSet& set) {
    return fs::path(context.companions.shared) / "data" / set.fileName;
}

// Looks for everything the later steps read or run, so that an unbuilt project is reported before
// anything is made. The first missing path ends the check and is the one named.
bool checkCompanions(InitContext& context, std::string& cause) {
    std::vector<fs::path> needed = {sharedFile(context, MODULE_FILES[0]),
                                    sharedFile(context, MODULE_FILES[1]), moduleLibrary(context),
                                    importer(context)};
    for (const SampleSet& set : sampleSets()) needed.push_back(sampleSetFile(context, set));
    for (const fs::path& path : needed) {
        if (!fs::exists(path)) {
            cause = path.string() + " is missing (build the project first: make)";
            return false;
        }
    }
    return true;
}

// An existing directory is accepted, even with other files in it, as long as none has a name init
// needs. Undoing depends on this check: importSamples and createSysopAccount list their files in
// `made` before these exist, so an older file of the same name would be deleted when a step fails.
bool checkTargetFree(InitContext& context, std::string& cause) {
    if (isBoardDirectory(context.dir.string())) {
        cause = context.dir.string() + " already holds a board (" + CONFIG_FILE +
                "); init makes a new one only";
        return false;
    }
    if (fs::exists(context.dir) && !fs::is_directory(context.dir)) {
        cause = context.dir.string() + " exists and is not a directory";
        return false;
    }
    for (const std::string& name : targetFiles(context)) {
        if (fs::exists(context.dir / name)) {
            cause =
                context.dir.string() + " already holds " + name + "; init makes a new board only";
            return false;
        }
    }
    return true;
}

bool readSysopKeys(InitContext& context, std::string& cause) {
    // Read from the shared message file and not from the board's copy, which does not exist yet at
    // this step.
    return sysopKeysFromMessageFile(sharedFile(context, MODULE_FILES[0]).string(),
                                    context.sysopKeys, cause);
}

// --sysop-password was taken before the steps; then the environment, the terminal (where Enter
// alone asks for a made-up one), or a new one when there is no terminal.
bool obtainPassword(InitContext& context, std::string& cause) {
    // An empty password stands for "not given" here, which is why runInitCommand refuses an empty
    // --sysop-password itself.
    if (!context.password.empty()) return validPassword(context.password, cause);
    // A variable that is set but empty counts as unset. One that holds a password breaking the
    // rules ends init instead of falling through to the terminal, and the cause then names the
    // variable.
    if (const char* fromEnvironment = std::getenv(PASSWORD_VARIABLE);
        fromEnvironment && *fromEnvironment) {
        context.password = fromEnvironment;
        if (validPassword(context.password, cause)) return true;
        cause = std::string(PASSWORD_VARIABLE) + ": " + cause;
        return false;
    }
    if (inputIsTerminal()) {
        if (!askNewPassword(context.sysopName, context.password, cause, true)) return false;
        if (!context.password.empty()) return true;
    }
    // Reached with no terminal, or after an empty entry at the terminal. The flag makes showReady
    // print the password, which is the sysop's one chance to see it.
    context.password = generatePassword(GENERATED_PASSWORD_LENGTH);
    context.passwordGenerated = true;
    if (context.password.empty()) cause = "No password could be generated";
    return !context.password.empty();
}

constexpr fs::perms OWNER_ONLY_DIRECTORY = fs::perms::owner_all;

// The data directory is its owner's alone when init makes it; a folder that was there before
// keeps its permissions, with a word to the sysop when others may look into it.
bool makeDirectory(InitContext& context, std::string& cause) {
    std::error_code error;
    // Must be asked before create_directories, after which the directory exists either way. The
    // answer decides whether the permissions are narrowed, whether the new entry is synced and
    // whether removeMade may delete the directory.
    context.madeDir = !fs::exists(context.dir);
    fs::create_directories(context.dir, error);
    if (!error && context.madeDir) fs::permissions(context.dir, OWNER_ONLY_DIRECTORY, error);
    if (error) {
        cause = context.dir.string() + ": " + error.message();
        return false;
    }
    // The new directory's own entry survives a power loss too.
    if (context.madeDir && !keyed::syncFolderOf(context.dir.string(), cause)) return false;
    // One bit for the group or for others is enough for the note: 0755 leaves 055 under this mask
    // and is reported, 0700 leaves nothing.
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((fs::status(context.dir, error).permissions() & others) != fs::perms::none)
        std::printf(
            "  note: other users can look into %s; make it the board's alone with:\n"
            "    chmod 700 %s\n",
            context.dir.c_str(), shellWord(context.dir.string()).c_str());
    return true;
}

// The copies are the owner's alone, whatever the permissions of their sources.
bool copyModuleFiles(InitContext& context, std::string& cause) {
    for (const char* name : MODULE_FILES) {
        // The board's copy is the owner's alone (writeFileDurably's mode), whatever the source's.
        std::ifstream source(sharedFile(context, name), std::ios::binary);
        std::stringstream text;
        text << source.rdbuf();
        // An ifstream that could not open its file does not throw but keeps a failed state, which
        // is seen here. An empty source is no failure: it marks `text` as failed, not `source`,
        // and an empty copy is written.
        if (!source) {
            cause = sharedFile(context, name).string() + ": cannot be read";
            return false;
        }
        const fs::path copy = context.dir / name;
        if (!keyed::writeFileDurably(copy.string(), text.str(), keyed::ExistingFile::Keep, cause))
            return false;
        // Listed only after the write succeeded, so that a file which Keep left in place is not
        // taken for init's own and deleted by removeMade.
        context.made.push_back(copy);
        std::printf("  %s copied\n", name);
    }
    return true;
}

// New boards draw questions fresh; the copied message file says so where the sysop sees it.
bool chooseFreshDrawing(InitContext& context, std::string& cause) {
    // Works on the copy in DIR, so it has to follow copyModuleFiles; the shared file stays as it
    // is. The copy is already in `made`, so nothing is added here.
    if (!chooseFreshDraw((context.dir / MODULE_FILES[0]).string(), cause)) return false;
    std::printf("  %s: questions drawn fresh (DRAWMODE)\n", MODULE_FILES[0]);
    return true;
}

bool createKeyedFiles(InitContext& context, std::string& cause) {
    std::vector<std::string> made;
    const bool created = createQuizFiles(context.dir.string(), made, cause);
    // Taken over before the result is looked at, so that the files made before a failure halfway
    // are removed as well.
    context.made.insert(context.made.end(), made.begin(), made.end());
    if (!created) return false;
    std::printf("  %d question files and %s created\n", ROOM_COUNT, PLAYER_FILE_NAME);
    return true;
}

// The number is for the sysop's eyes only: a file that cannot be described gives -1, which is
// printed as it is and does not fail the import.
int64_t recordCount(const fs::path& path) {
    keyed::FileDescription description{};
    std::string cause;
    return keyed::describeFile(path.string(), description, cause) ? description.recordCount : -1;
}

// Shows QZLOAD's own report of a failed run on standard error.
void showImportLog(const fs::path& log) {
    // A log that cannot be opened gives no lines, so the cause is then all that the sysop sees.
    std::ifstream text(log);
    for (std::string line; std::getline(text, line);)
        std::fprintf(stderr, "  QZLOAD: %s\n", line.c_str());
}

bool importSamples(InitContext& context, std::string& cause) {
    const fs::path log = context.dir / IMPORT_LOG;
    // Listed before the first run, so that a failed import takes the log away with the rest.
    // showImportLog prints it before that happens.
    context.made.push_back(log);
    for (const SampleSet& set : sampleSets()) {
        const std::string questionFile = questionFileName(set.room);
        std::printf("  importing %s into room %d (%s) ...", set.fileName, set.room,
                    questionFile.c_str());
        // The line has no end yet, so without the flush a buffered stdout could hold it back until
        // the import is over.
        std::fflush(stdout);
        // The question file is given by its bare name because the importer runs with the data
        // directory as its working folder, while the sample set is named by its path in the shared
        // folder.
        std::vector<std::string> arguments = {importer(context).string(),
                                              sampleSetFile(context, set).string(), questionFile};
        int status = runProgram(arguments, context.dir.string(), log.string(), cause);
        // A status above zero is the importer's own, so its log is shown and a cause is put
        // together here. With a negative one the cause stays as runProgram left it.
        if (status != 0) {
            std::printf(" failed\n");
            if (status > 0) {
                showImportLog(log);
                cause = std::string(IMPORTER) + " ended with status " + std::to_string(status) +
                        " on " + set.fileName;
            }
            return false;
        }
        std::printf(" %lld questions\n",
                    static_cast<long long>(recordCount(context.dir / questionFile)));
    }
    std::error_code ignored;
    // A log that cannot be removed is no reason to fail a finished import, so the error is
    // dropped.
    fs::remove(log, ignored);
    // Takes the log off the list again. This relies on the log being the last entry, so nothing
    // may be added to `made` between the push above and this line.
    context.made.pop_back();
    return true;
}

bool createSysopAccount(InitContext& context, std::string& cause) {
    AccountStore store;
    fs::path path = context.dir / context.accountsFile;
    context.made.push_back(path);  // even a failed open may leave a file behind
    if (!store.open(path.string(), cause, true)) return false;
    // The store is given only the hash. The plain password stays in the context, where showReady
    // may still need it, until runInitCommand wipes it.
    std::string hash = hashPassword(context.password);
    if (hash.empty()) {
        cause = "The password could not be hashed (out of memory?)";
        return false;
    }
    if (!store.create(context.sysopName, hash, context.sysopKeys, cause)) return false;
    std::printf("  %s: sysop account %s with keys %s\n", context.accountsFile.c_str(),
                context.sysopName.c_str(), joinKeyList(context.sysopKeys).c_str());
    return true;
}

bool createHostKey(InitContext& context, std::string& cause) {
    const fs::path path = context.dir / SSH_HOST_KEY_FILE;
    SshHostKey key;
    if (!key.create(path.string(), cause)) return false;
    // Listed once create has succeeded, as in copyModuleFiles. The fingerprint is kept in the
    // context because showStart repeats it after the key object is gone.
    context.made.push_back(path);
    context.hostKeyFingerprint = key.fingerprint();
    std::printf("  %s: SSH host key %s\n", SSH_HOST_KEY_FILE, context.hostKeyFingerprint.c_str());
    return true;
}

// Runs as the last step, so a configuration written by init means that each step before it has
// succeeded. The path of the module library goes into the text, so the configuration points at the
// library where it lies now.
bool writeConfiguration(InitContext& context, std::string& cause) {
    const fs::path path = context.dir / CONFIG_FILE;
    if (!keyed::writeFileDurably(path.string(),
                                 defaultBoardConfigText(moduleLibrary(context).string()),
                                 keyed::ExistingFile::Keep, cause))
        return false;
    context.made.push_back(path);
    std::printf("  %s written\n", CONFIG_FILE);
    return true;
}

// The order matters. The first four steps only check, read and ask, so a failure there leaves the
// disk untouched; makeDirectory is the first to change it. After that each step finds what it
// needs: the copied message file before the DRAWMODE change, the keyed files before the import,
// the keys and the password before the account.
const Step STEPS[] = {
    checkCompanions, checkTargetFree,    readSysopKeys,      obtainPassword,
    makeDirectory,   copyModuleFiles,    chooseFreshDrawing, createKeyedFiles,
    importSamples,   createSysopAccount, createHostKey,      writeConfiguration,
};

// Undoes a failed init: the files it made (with SQLite's side files), then the directory if
// init made it and it is empty.
void removeMade(const InitContext& context) {
    // Errors are dropped because the step's own cause has been reported by now, and one file that
    // cannot be removed should not keep the others.
    std::error_code ignored;
    for (auto path = context.made.rbegin(); path != context.made.rend(); ++path) {
        // The empty suffix stands for the file itself, so an entry `x` removes x, x-wal, x-shm and
        // x-journal where they exist. For files other than the accounts database the last three
        // are simply not found.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            fs::path file = path->string() + suffix;
            if (fs::is_regular_file(file, ignored)) fs::remove(file, ignored);
        }
    }
    // fs::remove takes a directory only when it is empty, so a file that someone else put there
    // meanwhile keeps the directory in place.
    if (context.madeDir) fs::remove(context.dir, ignored);
}

// How to start the board and where callers reach it, as made; when the board starts right
// after, it says where it listens itself.
void showStart(const InitContext& context, const std::string& dir) {
    if (context.thenServe) {
        std::printf("\nThe board is ready in %s and starts now.\n", context.dir.c_str());
        std::printf("The SSH host key's fingerprint, for callers to check, is\n    %s\n",
                    context.hostKeyFingerprint.c_str());
        return;
    }
    std::printf("\nThe board is ready in %s.\nStart it with:  %s\n", context.dir.c_str(),
                programCommand("serve " + dir).c_str());
    // The ports are those of a default BoardConfig; the configuration just written is not read
    // back for them.
    std::printf(
        "Callers reach it with telnet on port %d and with ssh on port %d; the SSH host\n"
        "key's fingerprint, for callers to check, is %s\n"
        "In a browser, open http://localhost:%d (who is on line: http://localhost:%d/board).\n",
        BoardConfig().port, BoardConfig().sshPort, context.hostKeyFingerprint.c_str(),
        BoardConfig().webPort, BoardConfig().webPort);
}

void showReady(const InitContext& context) {
    // Quoted for the shell, since it goes into the commands that the sysop is told to type.
    const std::string dir = shellWord(context.dir.string());
    showStart(context, dir);
    std::printf("Log in as %s", context.sysopName.c_str());
    // Only a generated password is printed; one that the sysop gave is not repeated on the screen.
    if (context.passwordGenerated) {
        std::printf(" with the password\n\n    %s\n\n", context.password.c_str());
        std::printf(
            "Write this password down now: it is shown only this once and kept nowhere in\n"
            "the clear. Change it with:\n    %s\n",
            programCommand("user passwd " + dir + " " + context.sysopName).c_str());
    } else {
        std::printf(" with the password you gave.\n");
    }
}

}  // namespace

const char* initUsage() {
    return "  bbshost init DIR [--sysop NAME] [--sysop-password PASSWORD] [--then-serve]\n"
           "                                           make a new board in DIR\n";
}

namespace {
const char* const INIT_DETAILS =
    "  Makes a new board in DIR: bbshost.toml, QZMOOT.MCV, QZMOOT.MDF, the eleven keyed\n"
    "  files, the sample questions in rooms 0 to 4, the SSH host key and the sysop\n"
    "  account (default name Sysop) with the sysop key and every room key. The sysop\n"
    "  password is taken from --sysop-password, else the environment variable\n"
    "  BBSHOST_SYSOP_PASSWORD, else asked on the terminal; with no terminal one is\n"
    "  generated and shown once. --then-serve (as make run gives it): the board is\n"
    "  started right after, so the closing words leave out how to start it and its\n"
    "  ports, which the board names as it starts.\n";

// Errors get the short form on stderr, so that the message above it stays in view; --help gets the
// details on stdout.
void printInitUsage(FILE* out, bool details) {
    std::fprintf(out, "usage:\n%s%s", initUsage(), details ? INIT_DETAILS : "");
}
}  // namespace

// Ends with 0 when the board is made or help was asked for, with 2 when the arguments are refused
// before the first step, and with 1 when a step fails.
int runInitCommand(int argc, char** argv) {
    CommandArgs args;
    std::string why;
    if (!parseCommandArgs(argc, argv, 1, {"--sysop", "--sysop-password"}, {"--then-serve"}, args,
                          why) ||
        (!args.help && args.positional.size() != 1)) {
        if (why.empty()) why = args.positional.empty() ? "No DIR given" : "One DIR only";
        tellError("bbshost init", why);
        printInitUsage(stderr, false);
        return 2;
    }
    if (args.help) {
        printInitUsage(stdout, true);
        return 0;
    }
    InitContext context;
    context.companions = companionFolders();
    context.thenServe = args.flags.contains("--then-serve");
    std::error_code ignored;
    // Made absolute because the importer runs in another working folder, where a relative DIR
    // would mean a different place. The tidying works on the text alone: from /srv, `a/../b`
    // becomes /srv/b without a look at the disk.
    context.dir = fs::absolute(args.positional[0], ignored).lexically_normal();
    if (auto name = args.options.find("--sysop"); name != args.options.end())
        context.sysopName = name->second;
    if (auto given = args.options.find("--sysop-password"); given != args.options.end()) {
        context.password = given->second;
        // Refused here, since obtainPassword would take the empty text for no option at all and go
        // on to the environment or the terminal.
        if (context.password.empty()) why = "--sysop-password is empty";
    }
    if (std::string rule; why.empty() && !validUserId(context.sysopName, rule))
        why = "--sysop: " + rule;
    if (!why.empty()) {
        tellError("bbshost init", why);
        printInitUsage(stderr, false);
        return 2;
    }
    std::printf("Making a board in %s\n", context.dir.c_str());
    // Stops at the first step that fails. The cause is new for each step, so no text left by an
    // earlier one can show up in the message.
    for (Step step : STEPS) {
        std::string cause;
        if (!step(context, cause)) {
            tellError("bbshost init", cause);
            removeMade(context);
            wipe(context.password);
            return 1;
        }
    }
    showReady(context);
    // Wiped only after showReady, which may have to print it.
    wipe(context.password);
    return 0;
}

}  // namespace server
