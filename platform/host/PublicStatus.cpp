// The facts of the board's public page: each module registers a status routine, and gathering
// calls them in turn and keeps what they report, bounded, for the board to show.
#include <cstring>
#include <string>

#include "platform/host/HostState.h"

namespace {

constexpr std::size_t MAX_TEXT = 40;  // a place or a room name is cut to this
constexpr std::size_t MAX_ROOMS_PER_MODULE = 100;
constexpr std::size_t MAX_BEST_PER_MODULE = 10;

std::string boundedText(const char* text, std::size_t bound) {
    if (text == nullptr) return {};
    return std::string(text, strnlen(text, bound));
}

// The report being filled; null outside a gathering.
host::PublicStatus* gathering() {
    return host::detail::state().gathering;
}

int gatheringModule() {
    return host::detail::state().gatheringModule;
}

template <class Entry>
std::size_t countOfModule(const std::vector<Entry>& entries, int module) {
    std::size_t count = 0;
    for (const Entry& entry : entries) count += entry.module == module ? 1 : 0;
    return count;
}

}  // namespace

void registerPublicStatus(int16_t module, void (*routine)()) {
    host::detail::HostState& s = host::detail::state();
    if (module < 0 || static_cast<std::size_t>(module) >= s.modules.size()) return;
    if (s.publicStatusRoutines.size() <= static_cast<std::size_t>(module))
        s.publicStatusRoutines.resize(static_cast<std::size_t>(module) + 1, nullptr);
    s.publicStatusRoutines[static_cast<std::size_t>(module)] = routine;
}

void reportCallerPlace(int16_t channel, const char* place) {
    host::PublicStatus* report = gathering();
    if (report == nullptr || channel < 0 ||
        static_cast<std::size_t>(channel) >= report->places.size())
        return;
    report->places[static_cast<std::size_t>(channel)] = boundedText(place, MAX_TEXT);
}

void reportRoom(int16_t room, const char* name, int32_t questionCount, int16_t open) {
    host::PublicStatus* report = gathering();
    if (report == nullptr ||
        countOfModule(report->rooms, gatheringModule()) >= MAX_ROOMS_PER_MODULE)
        return;
    report->rooms.push_back(
        {gatheringModule(), room, boundedText(name, MAX_TEXT), questionCount, open != 0});
}

void reportBest(const char* userId, int32_t total) {
    host::PublicStatus* report = gathering();
    if (report == nullptr || countOfModule(report->best, gatheringModule()) >= MAX_BEST_PER_MODULE)
        return;
    report->best.push_back(
        {gatheringModule(), boundedText(userId, sizeof(AccountRecord::userId) - 1), total});
}

namespace host {

PublicStatus gatherPublicStatus() {
    detail::HostState& s = detail::state();
    PublicStatus report;
    report.places.assign(s.users.size(), std::string());
    // A fatal stop inside a routine unwinds through here: the report must not stay reachable.
    struct GatheringScope {
        detail::HostState& s;
        ~GatheringScope() {
            s.gatheringModule = -1;
            s.gathering = nullptr;
        }
    } scope{s};
    s.gathering = &report;
    for (std::size_t module = 0; module < s.publicStatusRoutines.size(); ++module) {
        void (*routine)() = s.publicStatusRoutines[module];
        if (routine == nullptr) continue;
        s.gatheringModule = static_cast<int>(module);
        detail::setCurrentChannel(NO_CHANNEL);
        clearOutput();
        detail::resetInput();
        routine();
    }
    clearOutput();
    return report;
}

}  // namespace host
