// keyfile create and create-quiz: new, empty keyed files from key specs or with the quiz's keys.
#include <sys/stat.h>

#include <cstdio>

#include "keyfile/KeySpecText.h"
#include "keyfile/KeyfileCommands.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"

namespace keyfile {
namespace {

// The value of option `name` at arguments[i], given as "--name VALUE" or "--name=VALUE";
// advances i past it. False when arguments[i] is not that option.
bool takeOption(const Arguments& arguments, std::size_t& i, const std::string& name,
                std::string& value, bool& missing) {
    const std::string& word = arguments[i];
    // rfind limited to position 0 is a prefix test. "--key=0:2:int16" gives the value "0:2:int16",
    // while "--key=" gives an empty value and is not counted as missing.
    if (word.rfind(name + "=", 0) == 0) {
        value = word.substr(name.size() + 1);
        return true;
    }
    if (word != name) return false;
    // An option that is the last word still returns true, with missing set, so the caller can name
    // the option that lacks its value. The value then keeps whatever an earlier option left in it.
    missing = i + 1 >= arguments.size();
    if (!missing) value = arguments[++i];
    return true;
}

}  // namespace

// Gathers all words first and creates the file only after every check has passed, so bad arguments
// return EXIT_USAGE with nothing made. Options and FILE may come in any order, but the order of
// the --key options matters, since it numbers the keys from 0.
int runCreate(const Arguments& arguments) {
    std::string file, lengthText, value;
    std::vector<keyed::KeySpec> keys;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        bool missing = false;
        if (takeOption(arguments, i, "--length", value, missing)) {
            if (missing) return usageError("create", "--length needs a number");
            if (!lengthText.empty()) return usageError("create", "--length given twice");
            lengthText = value;
        } else if (takeOption(arguments, i, "--key", value, missing)) {
            if (missing) return usageError("create", "--key needs a SPEC");
            keyed::KeySpec key{};
            std::string cause;
            if (!parseKeySpec(value, key, cause)) return usageError("create", cause);
            keys.push_back(key);
        } else if (arguments[i].rfind("-", 0) == 0) {
            // Tested after the known options, so any other word with a leading dash ends here. A
            // FILE whose name begins with a dash has to be given with a path, such as ./-x.
            return usageError("create", "unknown option \"" + arguments[i] + "\"");
        } else if (file.empty()) {
            file = arguments[i];
        } else {
            return usageError("create", "only one FILE, please");
        }
    }
    long length = 0;
    if (file.empty()) return usageError("create", "no FILE given");
    // The upper bound of INT16_MAX is what makes the casts to int16_t below lossless.
    if (lengthText.empty() || !parseNumber(lengthText, 1, INT16_MAX, length))
        return usageError("create", "--length must be given as a number from 1 to 32767");
    if (keys.empty()) return usageError("create", "at least one --key is needed");
    // A key can be judged against the record length only now, because --length may follow --key on
    // the command line.
    for (std::size_t n = 0; n < keys.size(); ++n) {
        std::string cause;
        if (!keyed::validKeySpec(keys[n], static_cast<int16_t>(length), cause))
            return usageError("create", "key " + std::to_string(n) + ": " + cause);
    }
    std::string cause;
    if (!keyed::createFile(file, static_cast<int16_t>(length), keys, cause)) {
        std::fprintf(stderr, "keyfile create: %s: %s\n", file.c_str(), cause.c_str());
        return EXIT_FAILED;
    }
    std::printf("created %s: records of %ld bytes, %zu key%s\n", file.c_str(), length, keys.size(),
                keys.size() == 1 ? "" : "s");
    return EXIT_DONE;
}

// Works through QUIZ_FILES one by one. A file that cannot be made turns the status to EXIT_FAILED
// but does not stop the loop, and an existing one is no failure, so a second run can fill in what
// is still absent.
int runCreateQuiz(const Arguments& arguments) {
    if (arguments.size() != 1) return usageError("create-quiz", "give exactly one DIR");
    const std::string& dir = arguments[0];
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "keyfile create-quiz: %s is not a folder\n", dir.c_str());
        return EXIT_FAILED;
    }
    int status = EXIT_DONE;
    for (const QuizFile& quizFile : QUIZ_FILES) {
        const std::string path = dir + "/" + quizFile.name;
        // Any entry of that name counts as existing, even a folder, because only the success of
        // stat is tested.
        if (::stat(path.c_str(), &info) == 0) {
            std::printf("%s exists, skipped\n", path.c_str());
            continue;
        }
        std::string cause;
        if (quizFile.create(path, cause)) {
            std::printf("created %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "keyfile create-quiz: %s: %s\n", path.c_str(), cause.c_str());
            status = EXIT_FAILED;
        }
    }
    return status;
}

}  // namespace keyfile
