// Reading a pack file for `bbshost questions import|lint`: its bytes, its charset and format
// (given or guessed, and said which), its entries and the problems the checks find.
#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "questions/PackFormats.h"
#include "questions/PackLint.h"
#include "questions/PackText.h"

namespace packs {

// The exit statuses of the question commands.
inline constexpr int PACK_CLEAN = 0;       // nothing wrong (for import: every question stored)
inline constexpr int PACK_PROBLEMS = 1;    // problems were found (and those questions left out)
inline constexpr int PACK_UNREADABLE = 2;  // the pack, the room or the arguments could not be used

struct PackRequest {
    std::string path;  // the file; with `bytes`, only the name the reports give the pack
    std::optional<std::string> bytes;  // the pack itself, when it comes from elsewhere (a download)
    std::string formatName = "auto";   // --format
    std::string charsetName = "auto";  // --charset
    PackOptions options;               // what the options said; a guess adds what it finds
    std::set<std::string> keep;        // --keep: checks set aside for this import
};

struct LoadedPack {
    PackRead read;
    PackFormat format = PackFormat::Pairs;
    std::vector<PackProblem> problems;  // the reader's and the checks', in line order
    std::string description;            // "format star (guessed: ...), charset UTF-8 (detected)"
    std::vector<bool> failing;          // by entry: it has a problem that leaves it out
    long kept = 0;                      // entries that pass only because --keep set a check aside
    long faults = 0;  // problems that leave something out (all but those --keep set aside)
};

// Reads and checks a pack (the file, or the bytes given). False with `cause` when it cannot be
// read at all: no such file, an unknown format, charset or check, a format that cannot read
// it, or no format that explains it.
bool loadPack(const PackRequest& request, const std::vector<RoomQuestion>& roomQuestions, int room,
              LoadedPack& pack, std::string& cause);

// Prints the problems, "FILE:LINE: text" ("FILE:LINE: item N: text" in formats of items), and
// then the notes, "FILE: note", on `out`.
void printProblems(const std::string& path, const LoadedPack& pack, FILE* out);

// True when the entry has no problem, so import may store it.
bool entryPasses(const LoadedPack& pack, long entry);

}  // namespace packs
