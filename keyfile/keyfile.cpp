// keyfile: makes, shows, dumps and checks keyed record files. Dispatches through the command
// table; every command answers --help, and bad arguments end with exit status 2.
#include <cstdio>
#include <cstring>

#include "keyfile/KeyfileCommands.h"

namespace keyfile {
namespace {

// Dispatches the tool's first word to a command through this table, which ties each name to its
// usage, help texts and function. The help printers and usageError read the same entries, so a new
// command needs one entry here to be found and listed. main answers tool help and unknown names
// itself, then a command's help request, and otherwise returns the status of the command it runs.
const Command COMMANDS[] = {
    {"create", "FILE --length N --key SPEC [--key SPEC ...]", "make a new, empty keyed file",
     "Makes FILE with records of N bytes (1..32767) and the keys given, key 0 first.\n"
     "SPEC is offset:length:type[:dup][:fold]\n"
     "  offset  the key's first byte in the record, from 0\n"
     "  length  the key's bytes: 2 for int16, 4 for int32, 1 or more for text\n"
     "  type    int16 or int32 (signed little-endian integers), or text\n"
     "          (compared up to its NUL terminator, bytes as unsigned values)\n"
     "  dup     several records may share the key's value (ordered by position)\n"
     "  fold    text compared without regard to ASCII letter case\n"
     "An existing FILE is never overwritten.\n"
     "Example: keyfile create QZMOOTPL.DAT --length 408 --key 0:30:text:fold --key "
     "30:4:int32:dup\n",
     runCreate},
    {"create-quiz", "DIR", "make the quiz's eleven files in DIR",
     "Makes QZMOOT00.DAT .. QZMOOT09.DAT (question files) and QZMOOTPL.DAT (player file) in the\n"
     "existing folder DIR, with the quiz's record lengths and keys. Files that exist are kept\n"
     "and reported as skipped.\n",
     runCreateQuiz},
    {"info", "FILE", "show the record length, the keys and the record count",
     "Shows FILE's record length, each key (with its SPEC as create takes it) and the number of\n"
     "records.\n",
     runInfo},
    {"dump", "FILE [--key N]", "list every record in the order of a key",
     "Writes one line per record in the order of key N (default 0): the record's position, a tab,\n"
     "and the whole record in lower-case hexadecimal.\n",
     runDump},
    {"check", "FILE", "check a file; exit 0 only when it is sound",
     "Checks FILE: SQLite's integrity check, the file description, every record's length, every\n"
     "key column against the value in its record, unique keys unique, an index per key.\n"
     "Prints \"FILE: ok\" and exits 0, or lists each problem and exits 1.\n",
     runCheck},
};

// The match is exact and respects case. The result points into the static table, so it is not to
// be freed, and it is null for an unknown name.
const Command* findCommand(const char* name) {
    for (const Command& command : COMMANDS)
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

// Callers pass stdout when help was asked for and stderr after a mistake, which keeps error text
// out of redirected output.
void printToolHelp(std::FILE* out) {
    std::fprintf(
        out,
        "usage: keyfile COMMAND [ARGUMENTS]   (keyfile COMMAND --help for more)\n\n"
        "Keyed record files: fixed-length records with numbered keys, one SQLite database each.\n\n"
        "commands:\n");
    // Names are padded to twelve columns, enough for "create-quiz" with its eleven letters, so the
    // usages line up and each summary stands below its usage.
    for (const Command& command : COMMANDS)
        std::fprintf(out, "  %-12s %s\n               %s\n", command.name, command.usage,
                     command.summary);
    std::fprintf(out,
                 "\nexit status: 0 done, 1 failed (or check found problems), 2 bad arguments\n");
}

}  // namespace

// Returning the status lets a command report and leave in one return statement. The name must be
// spelled as in the table for its usage to be found; otherwise an empty text is printed, since %s
// must not get a null pointer.
int usageError(const char* name, const std::string& message) {
    const Command* command = findCommand(name);
    std::fprintf(stderr, "keyfile %s: %s\nusage: keyfile %s %s\n", name, message.c_str(), name,
                 command ? command->usage : "");
    return EXIT_USAGE;
}

// Every word is looked at, option values included, so "create --key --help" shows the help instead
// of taking "--help" as a key.
bool wantsHelp(const Arguments& arguments) {
    for (const std::string& word : arguments)
        if (word == "--help" || word == "-h") return true;
    return false;
}

// An unknown name gives EXIT_USAGE without a message; main avoids that case by passing the name of
// an entry it has already found.
int printCommandHelp(const char* name) {
    const Command* command = findCommand(name);
    if (!command) return EXIT_USAGE;
    std::printf("usage: keyfile %s %s\n\n%s", command->name, command->usage, command->help);
    return EXIT_DONE;
}

}  // namespace keyfile

int main(int argc, char** argv) {
    using namespace keyfile;
    // A call without a command is a usage error with status 2, whereas the same help asked for by
    // name below ends with 0.
    if (argc < 2) {
        printToolHelp(stderr);
        return EXIT_USAGE;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        printToolHelp(stdout);
        return EXIT_DONE;
    }
    const Command* command = findCommand(argv[1]);
    if (!command) {
        std::fprintf(stderr, "keyfile: unknown command \"%s\"\n", argv[1]);
        printToolHelp(stderr);
        return EXIT_USAGE;
    }
    // Skips the program and command names, so "keyfile info A" hands runInfo the single word "A".
    // With argc 2 the range is empty, and the command itself decides whether that is an error.
    const Arguments arguments(argv + 2, argv + argc);
    // Asking before run means help is shown even beside wrong or incomplete arguments, and no file
    // is touched.
    if (wantsHelp(arguments)) return printCommandHelp(command->name);
    return command->run(arguments);
}
