// keyfile info and dump: a file's description, and its records in the order of a key.
#include <cstdio>
#include <cstdlib>

#include "keyfile/KeySpecText.h"
#include "keyfile/KeyfileCommands.h"

namespace keyfile {
namespace {

// Shows a keyed file's description, or its records in hexadecimal in the order of a key. Both
// commands start with describeOrSay; runDump then uses the description to check the key number,
// open the file with the right record length and size its buffer. This handler is installed before
// the open, so a failure passed to it ends the program with EXIT_FAILED instead of returning to
// the dump loop.
void reportFailure(const char* operation, int16_t status, const char* fileName) {
    std::fprintf(stderr, "keyfile: %s failed with status %d on %s\n", operation, status, fileName);
    std::exit(EXIT_FAILED);
}

// On false the reason has already gone to standard error, so the caller only has to return its
// exit status.
bool describeOrSay(const char* command, const std::string& file,
                   keyed::FileDescription& description) {
    std::string cause;
    if (keyed::describeFile(file, description, cause)) return true;
    std::fprintf(stderr, "keyfile %s: %s: %s\n", command, file.c_str(), cause.c_str());
    return false;
}

// Each byte becomes two digits, high half first, so 0x3A is written as "3a" and a record of 408
// bytes as 816 digits. The line is put together in memory and written with one call.
void printHexRecord(int32_t position, const uint8_t* record, std::size_t length) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string line = std::to_string(position) + "\t";
    line.reserve(line.size() + 2 * length + 1);
    for (std::size_t i = 0; i < length; ++i) {
        line += DIGITS[record[i] >> 4];
        line += DIGITS[record[i] & 15];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int runInfo(const Arguments& arguments) {
    if (arguments.size() != 1) return usageError("info", "give exactly one FILE");
    keyed::FileDescription description{};
    if (!describeOrSay("info", arguments[0], description)) return EXIT_FAILED;
    std::printf("file: %s\nrecord length: %d\nrecords: %lld\nkeys: %zu\n", arguments[0].c_str(),
                description.recordLength, static_cast<long long>(description.recordCount),
                description.keys.size());
    for (std::size_t n = 0; n < description.keys.size(); ++n) {
        const keyed::KeySpec& key = description.keys[n];
        std::printf("key %zu: %s  (offset %zu, length %zu, %s%s)\n", n, keySpecText(key).c_str(),
                    key.offset, key.length, key.duplicates ? "duplicates allowed" : "unique",
                    key.foldCase ? ", case folded" : "");
    }
    return EXIT_DONE;
}

int runDump(const Arguments& arguments) {
    std::string file;
    long keyNumber = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Only the two-word form is taken here, so "--key=1" falls through to the unknown option
        // message. When --key is repeated, the last number counts.
        if (arguments[i] == "--key") {
            // The limit of 1000 keeps the later cast to int16_t lossless; whether the file has
            // such a key is checked once its description is read.
            if (i + 1 >= arguments.size() || !parseNumber(arguments[i + 1], 0, 1000, keyNumber))
                return usageError("dump", "--key needs a key number");
            ++i;
        } else if (arguments[i].rfind("-", 0) == 0) {
            return usageError("dump", "unknown option \"" + arguments[i] + "\"");
        } else if (file.empty()) {
            file = arguments[i];
        } else {
            return usageError("dump", "only one FILE, please");
        }
    }
    if (file.empty()) return usageError("dump", "no FILE given");
    keyed::FileDescription description{};
    if (!describeOrSay("dump", file, description)) return EXIT_FAILED;
    // Keys count from 0, so a file with two keys accepts 0 and 1 and refuses 2.
    if (static_cast<std::size_t>(keyNumber) >= description.keys.size())
        return usageError("dump", file + " has no key " + std::to_string(keyNumber));

    keyed::setFailureHandler(reportFailure);
    keyed::KeyedFile handle = keyed::open(file.c_str(), description.recordLength);
    if (!handle) {
        std::fprintf(stderr, "keyfile dump: cannot open %s (status %d)\n", file.c_str(),
                     keyed::lastStatus());
        return EXIT_FAILED;
    }
    // obtain is given only a pointer and no size, so the buffer must hold a whole record of the
    // described length.
    std::vector<uint8_t> record(static_cast<std::size_t>(description.recordLength));
    const auto key = static_cast<int16_t>(keyNumber);
    // The first pass asks for the first record in key order and later passes for the one after it,
    // so no key value is needed and null is passed. A zero result ends the loop, and a file
    // without records prints nothing.
    for (int16_t op = keyed::OP_GET_FIRST; keyed::obtain(record.data(), nullptr, key, op);
         op = keyed::OP_GET_NEXT)
        printHexRecord(keyed::currentPosition(), record.data(), record.size());
    keyed::close(handle);
    return EXIT_DONE;
}

}  // namespace keyfile
