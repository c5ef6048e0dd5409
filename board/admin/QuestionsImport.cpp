// The import: the pack read and checked against the room, the room's settings looked at, the
// passing questions stored with their alternates in the same all-or-nothing step, and a report
// of what went in and what was left out, and why.
#include "board/admin/QuestionsImport.h"

#include <algorithm>
#include <cstdio>

#include "board/admin/QuestionsCommandParts.h"
#include "questions/ProgressLine.h"
#include "questions/RoomAlternates.h"
#include "questions/RoomNames.h"
#include "questions/RoomQuestions.h"
#include "records/QuestionFile.h"

namespace server {
namespace {

using packs::PACK_CLEAN;
using packs::PACK_PROBLEMS;
using packs::PACK_UNREADABLE;

// "as number 7", "as numbers 7 to 9".
std::string numbersText(int first, int last) {
    return first == last ? "as number " + std::to_string(first)
                         : "as numbers " + std::to_string(first) + " to " + std::to_string(last);
}

// "5 left out", "5 left out (3 of them for want of room)".
std::string leftOutText(std::size_t leftOut, std::size_t noRoom) {
    std::string text = std::to_string(leftOut) + " left out";
    if (noRoom > 0) text += " (" + std::to_string(noRoom) + " of them for want of room)";
    return text;
}

// What an import would store, or stored: the questions that passed the checks and fit.
struct ImportCount {
    // The counts must keep read >= passing >= stored, as the differences below are unsigned and
    // would wrap round to huge numbers otherwise.
    std::size_t read = 0;     // questions in the pack
    std::size_t passing = 0;  // of them, without a problem
    std::size_t stored = 0;   // of those, stored (or to be stored)
    long faults = 0;          // problems that left something out (also lines that are no question)
    long unread = 0;          // of them, on lines that made no question

    // With 10 read, 8 passing and 5 stored, 5 are left out and noRoom gives 3 of them; the other 2
    // failed a check.
    std::size_t leftOut() const { return read - stored; }
    std::size_t noRoom() const { return passing - stored; }
    // Faults count by themselves, so a pack whose questions were all stored still gives
    // PACK_PROBLEMS when one of its lines could not be read.
    int status() const { return faults > 0 || leftOut() > 0 ? PACK_PROBLEMS : PACK_CLEAN; }
};

// The first `count` passing entries, as stored: how many of each kind, and their alternates.
struct StoredKinds {
    long choices = 0;
    long trueFalse = 0;
    long withAlternates = 0;
    long alternates = 0;
};

// Questions are stored from the front of the list, so its first `count` entries are the stored
// ones. The count must not exceed the list's size. Each comparison adds 1 or 0.
StoredKinds kindsOf(const std::vector<const packs::PackEntry*>& entries, std::size_t count) {
    StoredKinds kinds;
    for (std::size_t i = 0; i < count; ++i) {
        kinds.choices += entries[i]->kind == packs::QuestionKind::Choices;
        kinds.trueFalse += entries[i]->kind == packs::QuestionKind::TrueFalse;
        kinds.withAlternates += !entries[i]->alternates.empty();
        kinds.alternates += static_cast<long>(entries[i]->alternates.size());
    }
    return kinds;
}

// " (2 plain, 3 with their choices listed, 1 true or false)"; empty when all are plain.
std::string kindsText(const StoredKinds& kinds, std::size_t count) {
    if (kinds.choices == 0 && kinds.trueFalse == 0) return "";
    // Plain is what remains: 6 stored with 3 choices and 1 true or false leave 2. A further kind
    // would be counted as plain until it gets a count of its own.
    const long plain = static_cast<long>(count) - kinds.choices - kinds.trueFalse;
    return " (" + std::to_string(plain) + " plain, " + std::to_string(kinds.choices) +
           " with their choices listed, " + std::to_string(kinds.trueFalse) + " true or false)";
}

// What the summary line adds after the left-out count.
std::string afterLeftOut(const ImportCount& count, const StoredKinds& kinds, long kept,
                         const char* keptVerb) {
    // Each part brings its own "; " in front, so any of them can be absent without leaving a stray
    // separator. The verb is passed in because a dry run says "would be stored".
    std::string text;
    if (count.unread > 0)
        text += "; " + countOf(count.unread, "line") + " could not be read as questions";
    if (kinds.alternates > 0)
        text += "; " + countOf(kinds.alternates, "other answer") + " of " +
                countOf(kinds.withAlternates, "question") + " kept beside the room's file";
    if (kept > 0)
        text += "; " + countOf(kept, "question") + " " + keptVerb +
                " although a check said no (--keep)";
    return text;
}

// The count comes by value, so the number worked out here stays out of the caller's copy.
int reportDryRun(int room, int highest, ImportCount count,
                 const std::vector<const packs::PackEntry*>& passing, long kept) {
    std::printf("dry run: room %d has room for %s (question numbers go up to %d)\n", room,
                countOf(questionNumbersLeft(highest), "more question").c_str(),
                HIGHEST_QUESTION_NUMBER);
    // Must be set before leftOut, noRoom and status are asked, which all depend on it. With 8
    // passing and 3 numbers left, 3 would be stored and 5 are short of room.
    count.stored = std::min<std::size_t>(count.passing, questionNumbersLeft(highest));
    const StoredKinds kinds = kindsOf(passing, count.stored);
    std::printf("dry run: %s would be stored%s, %s%s; nothing was written\n",
                countOf(static_cast<long>(count.stored), "question").c_str(),
                kindsText(kinds, count.stored).c_str(),
                leftOutText(count.leftOut(), count.noRoom()).c_str(),
                afterLeftOut(count, kinds, kept, "would be stored").c_str());
    return count.status();
}

}  // namespace

int importPack(const ImportJob& job, ImportStored& stored) {
    const std::string& dir = job.dir;
    const int room = job.room;
    const std::string& path = job.request.path;
    std::string cause;
    std::vector<packs::RoomQuestion> roomQuestions;
    // The room's questions are read first because loadPack is given them to check the pack
    // against.
    if (!packs::readRoomQuestions(dir, room, roomQuestions, nullptr, cause)) return fail(cause);
    packs::LoadedPack pack;
    if (!packs::loadPack(job.request, roomQuestions, room, pack, cause)) return fail(cause);
    std::printf("%s into room %d (%s): %s\n", path.c_str(), room,
                countOf(static_cast<long>(roomQuestions.size()), "question").c_str(),
                pack.description.c_str());
    packs::printProblems(path, pack, stdout);
    ImportCount count;
    count.read = pack.read.entries.size();
    count.faults = pack.faults;
    // A problem tied to no entry comes from a line that made no question. Such lines are not part
    // of count.read and so are reported apart from the left-out questions.
    for (const packs::PackProblem& problem : pack.problems)
        count.unread += problem.entry == packs::NO_ENTRY;
    // Nothing at all to import is a failure of the pack, unlike a pack whose questions were read
    // but all refused, which goes on to the normal report.
    if (count.read == 0) {
        std::printf("stored no question in room %d: no question could be read from %s%s\n", room,
                    path.c_str(),
                    count.unread > 0
                        ? (" (" + countOf(count.unread, "line") + " could not be read)").c_str()
                        : "");
        return PACK_UNREADABLE;
    }
    // Holds pointers into pack.read.entries, so the pack must stay alive and its entries untouched
    // until the last report below.
    std::vector<const packs::PackEntry*> passing;
    for (std::size_t i = 0; i < pack.read.entries.size(); ++i)
        if (packs::entryPasses(pack, static_cast<long>(i)))
            passing.push_back(&pack.read.entries[i]);
    count.passing = passing.size();
    const bool anyAlternates = std::any_of(passing.begin(), passing.end(), [](const auto* entry) {
        return !entry->alternates.empty();
    });
    packs::RoomSettingsText settings = packs::readRoomSettingsText(dir, room);
    // Changes only the local copy, to keep roomWarnings from speaking of a missing name; the
    // room's settings stay as they are.
    if (!job.warnUnnamed) settings.named = true;
    std::fputs(packs::roomWarnings(settings, room, anyAlternates).c_str(), stdout);
    // Leaves before anything is written and with `stored` untouched, which is how a caller sees
    // that there is nothing to credit.
    if (job.dryRun)
        return reportDryRun(room, roomQuestions.empty() ? 0 : roomQuestions.back().number, count,
                            passing, pack.kept);

    // References into the caller's result, filled while the store runs. The caller must pass it in
    // with zeros, since 0 marks that no number has been seen yet.
    int& first = stored.first;
    int& last = stored.last;
    std::vector<int> withAlternates;
    {
        // Its count line goes from the screen before the report is written.
        packs::ProgressLine progress(
            "storing question", static_cast<long>(passing.size()),
            job.everyStep ? packs::ProgressStyle::EveryStep : packs::ProgressStyle::Redrawn);
        count.stored = static_cast<std::size_t>(packs::appendRoomQuestions(
            dir, room, passing,
            [&](int number) {
                // The first call fixes the start of the range and each later one moves its end.
                // With 41 as the first number, question 43 is shown as the third.
                if (first == 0) first = number;
                last = number;
                progress.show(number - first + 1);
            },
            cause,
            [&](int firstNumber, int storing, std::string& why) {
                // Runs as part of the append, so that a failure to keep the alternates stops the
                // questions too. withAlternates gathers what has to be taken back if the import
                // fails afterwards.
                return packs::keepAlternates(dir, room, firstNumber, passing, storing,
                                             withAlternates, why);
            }));
    }
    // A filled cause, not a count of 0, marks the failure: 0 stored is also the honest result when
    // no question passed. The steps above must therefore leave cause empty when they succeed.
    if (!cause.empty()) {
        // The callback may have set the numbers before the failure. Without this reset a fetch
        // would record a credit for questions that were not kept.
        stored = {};
        packs::forgetAlternates(dir, room, withAlternates);
        std::printf(
            "stored no question in room %d: the import stopped and nothing of it was "
            "kept\n",
            room);
        std::fprintf(stderr, "bbshost questions: stopped: %s\n", cause.c_str());
        return PACK_UNREADABLE;
    }
    // Uses the number really stored, so that kinds and alternates of questions left out for want
    // of room are not reported.
    const StoredKinds kinds = kindsOf(passing, count.stored);
    if (count.stored > 0)
        std::printf("stored %s in room %d %s%s",
                    countOf(static_cast<long>(count.stored), "question").c_str(), room,
                    numbersText(first, last).c_str(), kindsText(kinds, count.stored).c_str());
    else
        std::printf("stored no question in room %d", room);
    std::printf("; %s%s\n", leftOutText(count.leftOut(), count.noRoom()).c_str(),
                afterLeftOut(count, kinds, pack.kept, "stored").c_str());
    return count.status();
}

// The board and room words are checked before the words are used by position. warnUnnamed keeps
// its default here, as a plain import names no room.
int runImport(const CommandArgs& args) {
    ImportJob job;
    std::string cause;
    if (!boardAndRoom(args, job.room, cause)) return fail(cause);
    job.dir = args.positional[0];
    if (!packRequest(args, args.positional[2], job.request, cause)) return fail(cause);
    job.dryRun = args.flags.count("--dry-run") != 0;
    job.everyStep = args.flags.count("--progress") != 0;
    ImportStored stored;
    return importPack(job, stored);
}

}  // namespace server
