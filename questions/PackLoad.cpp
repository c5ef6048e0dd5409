// Pack files read into entries and checked: the steps behind lint and import.
#include "questions/PackLoad.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace packs {
namespace {

bool readBytes(const std::string& path, std::string& bytes, std::string& cause) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        cause = path + ": cannot be opened";
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        cause = path + ": cannot be read";
        return false;
    }
    bytes = std::move(content).str();
    return true;
}

}  // namespace

bool loadPack(const PackRequest& request, const std::vector<RoomQuestion>& roomQuestions, int room,
              LoadedPack& pack, std::string& cause) {
    PackCharset charset = PackCharset::Auto;
    if (!parsePackCharset(request.charsetName, charset)) {
        cause = "unknown charset " + request.charsetName + " (utf-8, cp437, latin-1 or auto)";
        return false;
    }
    PackFormat format = PackFormat::Pairs;
    const bool guessFormat = request.formatName == "auto";
    if (!guessFormat && !parsePackFormat(request.formatName, format)) {
        cause = "unknown format " + request.formatName + " (" + packFormatNames() + " or auto)";
        return false;
    }
    std::string bytes;
    if (!readBytes(request.path, bytes, cause)) return false;
    const bool detect = charset == PackCharset::Auto;
    if (detect) charset = detectPackCharset(bytes);
    const std::string utf8 = packToUtf8(bytes, charset);
    std::string reason;
    if (guessFormat) format = guessPackFormat(utf8, reason);
    pack.description = std::string("format ") + packFormatName(format) +
                       (guessFormat ? " (guessed: " + reason + ")" : "") + ", charset " +
                       packCharsetName(charset) + (detect ? " (detected)" : "");
    pack.read = readPack(utf8, format);
    if (!pack.read.readable) {
        cause = request.path + ": " + pack.read.cause + " [" + pack.description + "]";
        return false;
    }
    pack.problems = pack.read.problems;
    const std::vector<PackProblem> checks = lintEntries(pack.read.entries, roomQuestions, room);
    pack.problems.insert(pack.problems.end(), checks.begin(), checks.end());
    std::stable_sort(pack.problems.begin(), pack.problems.end(),
                     [](const PackProblem& a, const PackProblem& b) { return a.line < b.line; });
    pack.failing.assign(pack.read.entries.size(), false);
    for (const PackProblem& problem : pack.problems)
        if (problem.entry != NO_ENTRY) pack.failing[static_cast<std::size_t>(problem.entry)] = true;
    return true;
}

void printProblems(const std::string& path, const std::vector<PackProblem>& problems, FILE* out) {
    for (const PackProblem& problem : problems)
        std::fprintf(out, "%s:%ld: %s\n", path.c_str(), problem.line, problem.text.c_str());
}

bool entryPasses(const LoadedPack& pack, long entry) {
    return !pack.failing[static_cast<std::size_t>(entry)];
}

}  // namespace packs
